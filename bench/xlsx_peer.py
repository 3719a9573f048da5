#!/usr/bin/env python3
"""What a user would script instead: the table read with sqlite3 and written with Debian's python3-xlsxwriter
in its constant-memory mode, text as text and dates as date cells."""
import datetime
import sqlite3
import sys

import xlsxwriter

db = sqlite3.connect(sys.argv[1])
book = xlsxwriter.Workbook(sys.argv[2], {"constant_memory": True})
sheet = book.add_worksheet("回复")
date_format = book.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
for c, title in enumerate(["楼层", "用户名", "回复内容", "回复日期"]):
    sheet.write_string(0, c, title)
for r, (floor, user, content, date) in enumerate(db.execute("select * from data"), start=1):
    for c, text in enumerate((floor, user, content)):
        if text:
            sheet.write_string(r, c, text)
    if date:
        sheet.write_datetime(r, 3, datetime.datetime.strptime(date, "%Y-%m-%d %H:%M:%S"), date_format)
book.close()
