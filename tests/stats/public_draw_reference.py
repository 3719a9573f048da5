#!/usr/bin/env python3
"""The published draw recomputed without the project's code, from the construction as the README states it:
rule digest = SHA-256 of the rule file; seed = first 8 bytes (big-endian) of SHA-256("<rule digest>\\n<value>");
list digest = SHA-256 of 名单.csv; winners = the draw's partial Fisher-Yates shuffle with SplitMix64, a name
drawn once passed over. Checks 公示.txt and the README's worked example against it.
Usage: public_draw_reference.py EXAMPLE-DIR README.md [--make VALUE]   (--make writes 公示.txt)"""
import csv, hashlib, io, re, sys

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
for name, due in [("规则摘要", rule_digest), ("公开号码", value), ("种子", str(seed)),
                  ("中奖", "；".join(w.split(" | ")[0] for w in winners))]:
    found = re.search(rf"^{name} = (.*)$", example, re.M)
    if not found or found.group(1).strip() != due:
        failures.append(f"README's {name}: {found.group(1) if found else 'missing'}, the construction gives {due}")
print("\n".join(failures) or "the README's example, 公示.txt and the construction agree")
sys.exit(1 if failures else 0)
