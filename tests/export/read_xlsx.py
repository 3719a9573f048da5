#!/usr/bin/env python3
"""Reads a workbook with openpyxl (an independent reader) and prints what the tests check, as JSON."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
cells = []
for row in sheet.iter_rows():
    out = []
    for cell in row:
        value = cell.value
        if hasattr(value, "isoformat"):
            value = value.isoformat(sep=" ")
        out.append({"type": cell.data_type, "value": value, "date": cell.is_date,
                    "format": cell.number_format, "bold": bool(cell.font and cell.font.b)})
    cells.append(out)
widths = {key: dim.width for key, dim in sheet.column_dimensions.items() if dim.width}
print(json.dumps({"sheets": book.sheetnames, "freeze": sheet.freeze_panes, "filter": sheet.auto_filter.ref,
                  "widths": widths, "rows": cells}, ensure_ascii=False))
