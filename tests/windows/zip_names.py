#!/usr/bin/env python3
"""The Windows zip read back with Python's zipfile (not the tool that packed it): every entry whose name is not
ASCII carries the UTF-8 flag (bit 11), so Explorer unpacks 使用说明.txt under its own name.
Usage: zip_names.py ZIP"""
import sys, zipfile

with zipfile.ZipFile(sys.argv[1]) as packed:
    entries = packed.infolist()
names = [e.filename for e in entries]
failures = [f"{e.filename}: no UTF-8 flag" for e in entries if not e.filename.isascii() and not e.flag_bits & 0x800]
for due in ["Vantorel/使用说明.txt", "Vantorel/Vantorel.exe", "Vantorel/vantorel-cli.exe", "Vantorel/data.mdb"]:
    if due not in names:
        failures.append(f"{due}: not in the zip")
print("\n".join(failures) or f"{len(entries)} entries, every name not in ASCII marked UTF-8")
sys.exit(1 if failures else 0)
