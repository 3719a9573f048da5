#!/usr/bin/env python3
"""The published draw recomputed without the project's code, from the construction as the README states it:
rule digest = SHA-256 of the rule file; seed = first 8 bytes (big-endian) of SHA-256("<rule digest>\\n<value>");
list digest = SHA-256 of 名单.csv; winners = the draw's partial Fisher-Yates shuffle with SplitMix64, a name
drawn once passed over. Checks 公示.txt and the README's worked example against it.
Usage: public_draw_reference.py EXAMPLE-DIR README.md [--make VALUE]   (--make writes 公示.txt)
       public_draw_reference.py write DATA.MDB RULE.JSON VALUE OUT-DIR
         writes 规则.txt, 名单.csv and 公示.txt into OUT-DIR from the thread's stored replies, by docs/draw-format.md
         alone (RULE.JSON: thread, pool users|tickets|floors, method shuffle|mod|mod-zero-last, without_opening,
         from, until, min_chars, winners, value_words)."""
import csv, hashlib, io, json, re, sqlite3, sys

M = 2**64 - 1

def draw(names, k, seed):
    order, state, won = list(range(len(names))), seed, []
    for i in range(len(order)):
        if len(won) == k:
            break
        state = (state + 0x9E3779B97F4A7C15) & M
        z = ((state ^ (state >> 30)) * 0xBF58476D1CE4E5B9) & M
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M
        j = i + (z ^ (z >> 31)) % (len(order) - i)
        order[i], order[j] = order[j], order[i]
        if names[order[i]] not in [names[w] for w in won]:
            won.append(order[i])
    return won

def recompute(folder, value):
    rule = open(f"{folder}/规则.txt", "rb").read()
    listing = open(f"{folder}/名单.csv", "rb").read()
    rule_digest = hashlib.sha256(rule).hexdigest()
    seed = int.from_bytes(hashlib.sha256(f"{rule_digest}\n{value}".encode()).digest()[:8], "big")
    lines = list(csv.reader(io.StringIO(listing.decode())))[1:]
    k = int(re.search(r"^名额: (\d+)$", rule.decode(), re.M).group(1))
    winners = [f"{w + 1}. 第 {w + 1} 条 {lines[w][1]} | 楼层 {lines[w][2]} | {lines[w][3]} | {lines[w][4]}" for w in
               draw([line[1] for line in lines], k, seed)]
    winners = [re.sub(r"^\d+\.", f"{rank + 1}.", line) for rank, line in enumerate(winners)]
    text = (f"Vantorel 抽奖公示 v1\n规则摘要: {rule_digest}\n公开号码: {value}\n种子: {seed}\n"
            f"名单摘要: {hashlib.sha256(listing).hexdigest()}\n名单条数: {len(lines)}\n中奖:\n"
            + "".join(w + "\n" for w in winners) + "不参与（截止后发布或改动）: 0\n--- 规则 ---\n" + rule.decode())
    return text, rule_digest, seed, winners

POOLS = {"users": "用户名，每人一次", "tickets": "用户名，每条回复一次", "floors": "楼层"}
METHODS = {"shuffle": "抽签（种子 = SHA-256(规则摘要 + 换行 + 公开号码) 的前 8 字节）",
           "mod": "取模：第 (号码 mod 候选数) + 1 个",
           "mod-zero-last": "取模：第 (号码 mod 候选数) 个，余数为 0 取最后一个"}

def one_line(text):
    return text.replace("\r\n", " ").replace("\n", " ").replace("\r", " ")

def label(floor):
    return "楼主" if floor == 0 else f"{floor}楼"

def rule_text(r):
    return "".join(line + "\n" for line in [
        "Vantorel 公开抽奖规则 v1", f"帖子: {r['thread']}", f"候选: {POOLS[r['pool']]}", f"方法: {METHODS[r['method']]}",
        f"不计楼主: {'是' if r['without_opening'] else '否'}", f"开始: {r['from'] or '不限'}", f"截止: {r['until']}",
        f"内容至少: {r['min_chars']} 个字", f"名额: {r['winners']}", f"公开号码说明: {one_line(r['value_words'].strip())}"])

def stored_replies(db, thread):
    """The thread's stored replies: label, user, content, date, forum floor, last change and the text it shows now."""
    c = sqlite3.connect(db)
    held = ('d.rowid = r.reply_rowid AND d."楼层" IS r.label AND d."用户名" IS r.user AND d."回复内容" IS r.content '
            'AND d."回复日期" IS r.date')
    rows = c.execute(f'SELECT d."楼层", d."用户名", d."回复内容", d."回复日期", r.position, r.id FROM vantorel_replies r '
                     f'JOIN data d ON {held} WHERE r.thread = ? ORDER BY d.rowid', (thread,)).fetchall()
    replies = []
    for lab, user, content, date, position, rid in rows:
        edits = c.execute("SELECT seen, new_content FROM vantorel_edits WHERE reply = ? ORDER BY rowid", (rid,)).fetchall()
        number = 0 if lab == "楼主" else int(lab[:-1]) if re.fullmatch(r"[+-]?\d{1,9}楼", lab or "") else None
        replies.append({"floor": position if position is not None else number, "user": user or "",
                        "content": content or "", "date": date or "",
                        "changed": max((e[0] for e in edits), default=None), "edits": edits})
    return replies

def characters(text):
    i, j = 0, len(text)
    while i < j and ord(text[i]) <= 32: i += 1
    while j > i and ord(text[j - 1]) <= 32: j -= 1
    return j - i

def take_part(replies, r):
    """The lines of 名单.csv and the late replies, as the page's "Who takes part" says."""
    taking, late = [], []
    for reply in replies:
        if r["without_opening"] and reply["floor"] == 0: continue
        if not re.fullmatch(r"\d{4}-\d{2}-\d{2}( \d{2}:\d{2}:\d{2})?", reply["date"]): continue
        if r["from"] and reply["date"] < r["from"]: continue
        if characters(reply["content"]) < r["min_chars"]: continue
        if reply["date"] > r["until"]:
            late.append((reply["floor"], reply["user"], reply["date"], "截止后发布", reply["content"]))
        elif reply["changed"] and reply["changed"] > r["until"]:
            now = [e[1] for e in reply["edits"] if e[0] > r["until"]][-1]
            late.append((reply["floor"], reply["user"], reply["date"], "截止后改动", now))
        elif reply["floor"] is not None and (r["pool"] == "floors" or reply["user"].strip()):
            taking.append(reply)
    taking.sort(key=lambda x: x["floor"])
    late.sort(key=lambda x: x[0])
    lines = []
    if r["pool"] == "tickets":
        lines = [[x["user"], [x["floor"]], x["date"], x["content"]] for x in taking]
    elif r["pool"] == "floors":
        for x in taking:
            if not lines or lines[-1][1][0] != x["floor"]:
                lines.append([label(x["floor"]), [x["floor"]], x["date"], x["content"]])
    else:
        by_user = {}
        for x in taking:
            if x["user"] not in by_user:
                by_user[x["user"]] = [x["user"], [x["floor"]], x["date"], x["content"]]
                lines.append(by_user[x["user"]])
            elif by_user[x["user"]][1][-1] != x["floor"]:
                by_user[x["user"]][1].append(x["floor"])
        lines.sort(key=lambda line: [ord(ch) for ch in line[0]])
    return lines, late

def list_csv(lines):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(["编号", "候选", "楼层", "回复日期", "回复内容"])
    for i, (name, floors, date, content) in enumerate(lines):
        writer.writerow([i + 1, name, " ".join(str(f) for f in floors), date, content])
    return out.getvalue().encode()

def winners_of(lines, r, value, rule_digest):
    names = [line[0] for line in lines]
    if r["method"] == "shuffle":
        seed = int.from_bytes(hashlib.sha256((rule_digest + "\n" + value).encode()).digest()[:8], "big")
        return draw(names, r["winners"], seed)
    number, left, won = int("".join(ch for ch in value if ch.isdigit() and ch.isascii())), list(range(len(lines))), []
    while left and len(won) < r["winners"]:
        rest = number % len(left)
        pick = rest if r["method"] == "mod" else (len(left) - 1 if rest == 0 else rest - 1)
        won.append(left[pick])
        left = [i for i in left if names[i] != names[won[-1]]]
    return won

def write_draw(db, r, value, out):
    rule = rule_text(r).encode()
    lines, late = take_part(stored_replies(db, r["thread"]), r)
    listing = list_csv(lines)
    rule_digest = hashlib.sha256(rule).hexdigest()
    value = one_line(value.strip())
    seed = int.from_bytes(hashlib.sha256((rule_digest + "\n" + value).encode()).digest()[:8], "big")
    digits = "".join(ch for ch in value if ch in "0123456789")
    number = f"种子: {seed}" if r["method"] == "shuffle" else f"号码数字: {digits}"
    text = (f"Vantorel 抽奖公示 v1\n规则摘要: {rule_digest}\n公开号码: {value}\n{number}\n"
            f"名单摘要: {hashlib.sha256(listing).hexdigest()}\n名单条数: {len(lines)}\n中奖:\n")
    for rank, w in enumerate(winners_of(lines, r, value, rule_digest)):
        name, floors, date, content = lines[w]
        text += f"{rank + 1}. 第 {w + 1} 条 {name} | 楼层 {' '.join(str(f) for f in floors)} | {date} | {one_line(content)}\n"
    text += f"不参与（截止后发布或改动）: {len(late)}\n"
    text += "".join(f"- {label(f)} {u} {d} {why}：{one_line(now)}\n" for f, u, d, why, now in late)
    text += "--- 规则 ---\n" + rule.decode()
    for name, data in [("规则.txt", rule), ("名单.csv", listing), ("公示.txt", text.encode())]:
        open(f"{out}/{name}", "wb").write(data)

if sys.argv[1] == "write":
    write_draw(sys.argv[2], json.load(open(sys.argv[3], encoding="utf-8")), sys.argv[4], sys.argv[5])
    sys.exit(0)

folder, readme = sys.argv[1], sys.argv[2]
if len(sys.argv) == 5 and sys.argv[3] == "--make":
    open(f"{folder}/公示.txt", "w", encoding="utf-8", newline="").write(recompute(folder, sys.argv[4])[0])
    sys.exit(0)
published = open(f"{folder}/公示.txt", encoding="utf-8", newline="").read()
value = re.search(r"^公开号码: (.*)$", published, re.M).group(1)
text, rule_digest, seed, winners = recompute(folder, value)
failures = []
if text != published:
    failures.append("公示.txt is not what the construction gives")
example = re.search(r"<!-- public-draw-example -->(.*?)<!-- /public-draw-example -->",
                    open(readme, encoding="utf-8").read(), re.S).group(1)
shown = re.search(r"```\n(.*?)```", example, re.S).group(1)
if not text.startswith(shown):
    failures.append("the README's example is not the beginning of the 公示.txt the construction gives")
print("\n".join(failures) or "the README's example, 公示.txt and the construction agree")
sys.exit(1 if failures else 0)
