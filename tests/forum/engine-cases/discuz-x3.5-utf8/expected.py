#!/usr/bin/env python3
"""The rows a walk of this forum's thread must store, from the forum's own database (truth*.json) alone.

  expected.py           writes expected-*.tsv beside it
  expected.py --check   exits 1 where a file beside it differs from what the truth gives

The rule (README, "Forums as they are"):
- 楼层: 楼主 for the first post, else "N楼" with N the number Discuz! X shows: the post's place counting the first post
  as 1, over the visible posts where the thread counts floors over visible posts (threaddisablepos). A banned post
  keeps its place and is not stored; a deleted one is not shown; the stuck reply is stored once, at its place.
- 回复内容: what a reader sees of the message, cut to 50 bytes of GBK (a character cut in two dropped, a character GBK
  lacks as '?'), blanks folded. On the thread pages a quote and the edit note are left out and an image has no
  text; the archiver strips every BBCode tag and keeps what is between (quotes and edit notes among the words, an
  image as its address).
- 回复日期: the post's time on the forum's clock.
A later walk of the same thread keeps the text a row was first stored with (an edit is recorded beside it, not
written over it): the later table is the later truth's rows with the earlier texts where the earlier walk stored them.
"""
import json
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.dont_write_bytecode = True  # no __pycache__ among the cases
from demo_expected import gbk_excerpt  # noqa: E402  the 50 GBK bytes of 回复内容, one rule for every case


def folded(text):
    return " ".join(text.split())


def thread_page_text(bbcode):
    text = re.sub(r"\[quote\].*?\[/quote\]", " ", bbcode, flags=re.S)
    text = re.sub(r"\[i=s\].*?\[/i\]", " ", text, flags=re.S)
    text = re.sub(r"\[img[^\]]*\].*?\[/img\]", "", text, flags=re.S)
    # Block tags break the line; inline ones join their neighbours.
    text = re.sub(r"\[/?(align|p|list|\*|hr)(=[^\]]*)?\]", "\n", text)
    text = re.sub(r"\[/?\w+(=[^\]]*)?\]", "", text)
    return folded(text)


def archiver_text(bbcode):
    # source/archiver/forum/viewthread.php's archivermessage(): every [tag], [/tag] and [tag=…] removed.
    return folded(re.sub(r"\[\/?\w+=?.*?\]", "", bbcode))


def rows(truth, text_of, first_seen=None, pages=None):
    visible = [p for p in sorted(truth["posts"], key=lambda p: p["position"]) if p["invisible"] == 0]
    earlier = {p["pid"]: p["message"] for p in (first_seen or {"posts": []})["posts"]}
    out = []
    for number, post in enumerate(visible, start=1):
        if pages and number > pages * truth["postperpage"]:
            break
        if post["status"] & 1:
            continue
        label = "楼主" if post["first"] else f"{number}楼"
        message = earlier.get(post["pid"], post["message"])
        out.append([label, post["author"], gbk_excerpt(text_of(message)), post["dateline_beijing"]])
    return out


def tables():
    before = json.loads((HERE / "truth.json").read_text(encoding="utf-8"))
    after = json.loads((HERE / "truth-after-phase2.json").read_text(encoding="utf-8"))
    assert before["threaddisablepos"] and after["threaddisablepos"]
    return {
        "expected-thread-pages.tsv": rows(before, thread_page_text),
        "expected-archiver.tsv": rows(before, archiver_text),
        # A walk stopped after page 4.
        "expected-thread-pages-to-page-4.tsv": rows(before, thread_page_text, pages=4),
        "after-phase2/expected-thread-pages.tsv": rows(after, thread_page_text, first_seen=before),
    }


def tsv(table):
    return "".join("\t".join(row) + "\n" for row in table)


def main():
    check = "--check" in sys.argv[1:]
    differs = False
    for name, table in tables().items():
        path = HERE / name
        if check:
            if not path.exists() or path.read_text(encoding="utf-8") != tsv(table):
                print(f"{name} differs from what the truth gives", file=sys.stderr)
                differs = True
        else:
            path.write_text(tsv(table), encoding="utf-8")
    return 1 if differs else 0


if __name__ == "__main__":
    sys.exit(main())
