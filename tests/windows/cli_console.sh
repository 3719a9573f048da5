#!/usr/bin/env bash
# vantorel-cli.exe in a console under wine: a pseudo-terminal (script) gives wine's console, in a Chinese locale
# its code page is 936. Chinese reaches the console right on standard output and error, as the same text a pipe
# gets in UTF-8, and the console's code page is as it was after the program ends.
# Usage: cli_console.sh WINDOWS-BIN
set -euo pipefail
windows_bin=$1
locale -a | grep -qi '^zh_CN\.utf-\?8$' || { echo "the zh_CN.UTF-8 locale is missing (scripts/test-windows makes it)"; exit 1; }
export LC_ALL=zh_CN.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exe=$(winepath -w "$windows_bin/vantorel-cli.exe")
failed=0
check() { # what, condition...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=$((failed + 1)); fi
}
# What the console showed: script's header and footer, the console's escape sequences and carriage returns gone.
in_console() { # output-file, command line for wine's cmd
  script -qec "wine cmd /c \"$2\"" "$work/raw" >/dev/null 2>&1 </dev/null || true
  python3 - "$work/raw" "$1" <<'PY'
import re, sys
raw = open(sys.argv[1], "rb").read().split(b"\n", 1)[1].rsplit(b"\nScript done", 1)[0]
text = re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07", b"", raw).replace(b"\r", b"")
open(sys.argv[2], "wb").write(text.rstrip(b"\n") + b"\n")
PY
}
same_text() { cmp -s "$1" "$2" || { diff "$1" "$2" | head -5; false; }; }

# Standard output: a command's help.
in_console "$work/help.console" "$exe walk --help"
wine "$windows_bin/vantorel-cli.exe" walk --help 2>/dev/null | tr -d '\r' >"$work/help.pipe"
check "the pipe gets UTF-8 Chinese" grep -q "统计一个帖子" "$work/help.pipe"
check "the console shows the help as the pipe gets it" same_text "$work/help.console" "$work/help.pipe"

# Standard error: a missing database, named in Windows' spelling.
missing='Z:\tmp\没有这个文件夹\data.mdb'
in_console "$work/error.console" "$exe export x.csv --db $missing"
wine "$windows_bin/vantorel-cli.exe" export x.csv --db "$missing" 2>&1 >/dev/null | tr -d '\r' >"$work/error.pipe" || true
check "the pipe gets the message in UTF-8" grep -qF '没有这个文件夹' "$work/error.pipe"
check "the console shows the message as the pipe gets it" same_text "$work/error.console" "$work/error.pipe"

# The console's code page, asked after the program in the same console.
in_console "$work/codepage.console" "$exe walk --help >nul & chcp"
check "the console's code page stays 936" grep -q ': *936$' "$work/codepage.console"
exit $((failed > 0))
