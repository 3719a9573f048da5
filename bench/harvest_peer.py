#!/usr/bin/env python3
"""The harvest a user would script instead of Vantorel: one kept-alive http.client connection, the same markers
and cuts, sqlite3 (WAL, synchronous=NORMAL) with each reply committed, or with --commit page each page's replies
in one commit (the fastest honest script). Prints the walk's seconds."""
import http.client
import sqlite3
import sys
import time
import urllib.parse

NAME = "<td><b>".encode("gbk")
CONTENT = b'<td colspan="2" class="tpc_content">'
DATE_TEST = b'class="smalltxt">'
DATE_CUT = b'<td align="right" class="smalltxt">'
PAGE_COUNT = b"Pages:"


def marker_cut(text, marker, width, end):
    at = text.find(marker)
    start = at + len(marker) if at >= 0 else len(marker) - 1
    window = text[start:start + width]
    stop = window.find(end)
    return window[:stop] if stop > 0 else b""


def split_lines(page):
    page = page.split(b"\0", 1)[0]
    return page.replace(b"\r\n", b"\n").replace(b"\r", b"\n").split(b"\n")


def main():
    per_page = "--commit" in sys.argv and sys.argv[sys.argv.index("--commit") + 1] == "page"
    thread, db_path = [a for i, a in enumerate(sys.argv[1:], 1)
                       if a != "--commit" and sys.argv[i - 1] != "--commit"][:2]
    url = urllib.parse.urlsplit(thread.replace(".html", ""))
    connection = http.client.HTTPConnection(url.hostname, url.port)
    db = sqlite3.connect(db_path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=NORMAL")

    def get(page_no):
        connection.request("GET", f"{url.path}_{page_no}.html")
        response = connection.getresponse()
        body = response.read()
        if response.status != 200:
            raise RuntimeError(response.status)
        return body

    first = get(1)
    count = marker_cut(first, PAGE_COUNT, 50, b"</").strip()
    total = int(count.split(b"(")[1].split(b"total")[0])
    started = time.perf_counter()
    floor, name, content, date = -1, b"", b"", b""
    for page_no in range(1, total + 1):
        lines = split_lines(get(page_no))
        if per_page:
            db.execute("BEGIN")
        for i in range(35, len(lines)):
            line = lines[i]
            if NAME in line:
                cut = marker_cut(line, NAME, 100, b"</b>")
                if cut != name:
                    name = cut
                    if cut.strip():
                        floor += 1
            if CONTENT in line:
                content = lines[i + 2][:50]
            if DATE_TEST in line:
                date = marker_cut(line, DATE_CUT, 30, b"</td>") + b":00"
            if name and content and date:
                label = "楼主" if floor == 0 else f"{floor}楼"
                if not per_page:
                    db.execute("BEGIN")
                db.execute("INSERT INTO data VALUES (?, ?, ?, ?)",
                           (label, name.strip().decode("gbk", "replace"), content.strip().decode("gbk", "replace"),
                            date.decode("ascii")))
                if not per_page:
                    db.execute("COMMIT")
                name, content, date = b"", b"", b""
        if per_page:
            db.execute("COMMIT")
    print(f"{time.perf_counter() - started:.6f}")


if __name__ == "__main__":
    main()
