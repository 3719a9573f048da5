#!/usr/bin/env python3
"""The rows a walk must store from a thread the demo forum served, from the forum's own state (truth.json, its
/admin/truth) alone: the cases made by save-demo-case for the engines no real forum here can run (PHPWind 8.7 needs
PHP 5; Discuz! X's GBK and Big5 editions).

  demo_expected.py CASE_DIR [--pages N]           writes CASE_DIR/expected.tsv (the rows of pages 1 to N)
  demo_expected.py CASE_DIR [--pages N] --check   exits 1 where it differs from what the truth gives

The rule (README, "Forums as they are"): 楼层 is 楼主 for the first post, else "N楼" with N the number the forum
writes (Discuz! X counts its first post as 1, PHPWind as 0; the archiver writes none and is counted as Discuz! X
counts); a banned or deleted post shown in its place is not stored; a stuck reply is stored once, at its place;
回复内容 is what a reader sees cut to 50 bytes of GBK (a quote and the edit note left out, except on the archiver, which
writes both among the words); 回复日期 the post's time.
"""
import json
import sys
from pathlib import Path


def gbk_excerpt(text, width=50):
    out = b""
    for ch in text:
        encoded = ch.encode("gbk", errors="replace")
        if len(out) + len(encoded) > width:
            break
        out += encoded
    return out.decode("gbk")


def archiver_time(time):
    # dgmdate() without zero padding of month and day: "2008-5-6 08:01".
    date, clock = time[:16].split(" ")
    year, month, day = date.split("-")
    return f"{year}-{int(month)}-{int(day)} {clock}"


def rows(truth, pages=None):
    engine = truth["engine"]
    out = []
    posts = truth["posts"][: pages * truth["postperpage"]] if pages else truth["posts"]
    by_number = {post["number"]: post for post in truth["posts"]}
    for post in posts:
        if post["banned"] or post["deleted_in_place"]:
            continue
        number = post["number"] - 1 if engine == "phpwind" else post["number"]
        label = "楼主" if number == 0 or (engine != "phpwind" and number == 1) else f"{number}楼"
        words = post["text"]
        if engine == "discuz-archiver" and post["quotes"] is not None:
            # The archiver keeps a quote's words: "李四 发表于 2008-5-6 08:01 第1楼的回复…".
            quoted = by_number[post["quotes"]]
            words = f"{quoted['author']} 发表于 {archiver_time(quoted['time'])} {quoted['text']} " + words
        if engine == "discuz-archiver" and post["edited"]:
            # The archiver shows the edit note as words: "本帖最后由 小明 于 2008-5-6 08:22 编辑".
            words = f"本帖最后由 {post['author']} 于 {archiver_time(post['time'])} 编辑 " + words
        out.append([label, post["author"], gbk_excerpt(" ".join(words.split())), post["time"]])
    return out


def main():
    case = Path(sys.argv[1])
    truth = json.loads((case / "truth.json").read_text(encoding="utf-8"))
    pages = int(sys.argv[sys.argv.index("--pages") + 1]) if "--pages" in sys.argv else None
    text = "".join("\t".join(row) + "\n" for row in rows(truth, pages))
    target = case / "expected.tsv"
    if "--check" in sys.argv[2:]:
        if not target.exists() or target.read_text(encoding="utf-8") != text:
            print(f"{target} differs from what the truth gives", file=sys.stderr)
            return 1
        return 0
    target.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
