#!/usr/bin/env python3
"""Reads a web page's table with Python's html.parser (an independent reader) and prints its caption and the
text of every row's cells as JSON; the file is GBK."""
import json
import sys
from html.parser import HTMLParser


class TableReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.caption, self.rows, self.cell, self.in_caption = "", [], None, False

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = ""
        elif tag == "caption":
            self.in_caption = True

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.rows[-1].append(self.cell.strip())
            self.cell = None
        elif tag == "caption":
            self.in_caption = False

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        elif self.in_caption:
            self.caption += data


reader = TableReader()
with open(sys.argv[1], encoding="gbk") as f:
    reader.feed(f.read())
print(json.dumps({"caption": reader.caption.strip(), "rows": reader.rows}, ensure_ascii=False))
