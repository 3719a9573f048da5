#!/usr/bin/env python3
"""The Discuz! X harvest a user would script instead of Vantorel: one kept-alive http.client connection, lxml's
HTML parser with the engine file's XPath per field (author, time, floor, text without quotes and edit notes),
the text cut to 50 GBK bytes, sqlite3 (WAL, synchronous=NORMAL) with each page's replies in one commit. Prints
the walk's seconds."""
import datetime
import http.client
import re
import sqlite3
import sys
import time
import urllib.parse

import lxml.html

REPLIES = "//div[@id='postlist']/div[starts-with(@id,'post_')]/table[starts-with(@id,'pid')]"
AUTHOR = ".//td[@class='pls']//div[@class='authi']/a[contains(@href,'uid=')]"
TIME = [".//em[starts-with(@id,'authorposton')]/span/@title", ".//em[starts-with(@id,'authorposton')]"]
FLOOR = ".//a[starts-with(@id,'postnum')]"
TEXT = ".//td[starts-with(@id,'postmessage_')]"
LEFT_OUT = ".//div[@class='quote'] | .//i[@class='pstatus']"
PAGE_TOTAL = "(//div[@class='pg'])[1]/label/span"
NAMES = {"楼主": 1, "沙发": 2, "板凳": 3, "地板": 4}


def first_text(node, expressions):
    for expression in expressions:
        found = node.xpath(expression)
        if found:
            value = found[0] if isinstance(found[0], str) else found[0].text_content()
            value = " ".join(value.split())
            if value:
                return value
    return ""


def words(node):
    for left in node.xpath(LEFT_OUT):
        left.drop_tree()
    for br in node.iter("br"):
        br.tail = " " + (br.tail or "")
    return " ".join(node.text_content().split())


def excerpt(text):
    kept = b""
    for character in text:
        encoded = character.encode("gbk", "replace")
        if len(kept) + len(encoded) > 50:
            break
        kept += encoded
    return kept.decode("gbk")


def read_time(text):
    match = re.search(r"(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{2})(?::(\d{2}))?", text)
    year, month, day, hour, minute, second = (int(g or 0) for g in match.groups())
    return datetime.datetime(year, month, day, hour, minute, second).strftime("%Y-%m-%d %H:%M:%S")


def main():
    thread, db_path = sys.argv[1:3]
    url = urllib.parse.urlsplit(thread)
    tid = urllib.parse.parse_qs(url.query)["tid"][0]
    connection = http.client.HTTPConnection(url.hostname, url.port)
    db = sqlite3.connect(db_path, isolation_level=None)
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=NORMAL")

    def get(page_no):
        connection.request("GET", f"{url.path}?mod=viewthread&tid={tid}&page={page_no}")
        response = connection.getresponse()
        body = response.read()
        if response.status != 200:
            raise RuntimeError(response.status)
        return lxml.html.fromstring(body)

    first = get(1)
    total = int(re.search(r"\d+", first_text(first, [PAGE_TOTAL])).group())
    started = time.perf_counter()
    for page_no in range(1, total + 1):
        document = first if page_no == 1 else get(page_no)
        rows = []
        for reply in document.xpath(REPLIES):
            floor_text = first_text(reply, [FLOOR])
            floor = NAMES.get(floor_text) or int(re.search(r"\d+", floor_text).group())
            label = "楼主" if floor == 1 else f"{floor - 1}楼"
            text_nodes = reply.xpath(TEXT)
            rows.append((label, first_text(reply, [AUTHOR]), excerpt(words(text_nodes[0]) if text_nodes else ""),
                         read_time(first_text(reply, TIME))))
        db.execute("BEGIN")
        db.executemany("INSERT INTO data VALUES (?, ?, ?, ?)", rows)
        db.execute("COMMIT")
    print(f"{time.perf_counter() - started:.6f}")


if __name__ == "__main__":
    main()
