#!/usr/bin/env bash
# Ctrl+C stops vantorel-cli.exe under wine as it stops the Debian build: after the page in hand, whole pages kept,
# exit status 6; the next walk goes on and the whole table equals the Debian build's walk of the same thread.
# wine turns the terminal's SIGINT into the console's CTRL_C_EVENT. Usage: cli_ctrl_c.sh WINDOWS-BIN HOST-BIN
set -euo pipefail
windows_bin=$1 host_bin=$2
work=$(mktemp -d)
trap 'kill "$forum" 2>/dev/null || true; rm -rf "$work"' EXIT
"$host_bin/demo-forum" --port 0 --pages 30 --delay-ms 20 >"$work/forum.out" &
forum=$!
for _ in $(seq 50); do grep -q 127.0.0.1 "$work/forum.out" 2>/dev/null && break; sleep 0.1; done
thread="http://$(grep -o '127.0.0.1:[0-9]*' "$work/forum.out" | head -1)/read/1.html"
mkdir -p "$work/统计" "$work/debian"
"$host_bin/make-empty-db" "$work/统计/data.mdb"
"$host_bin/make-empty-db" "$work/debian/data.mdb"
db=$(winepath -w "$work/统计/data.mdb")
failed=0
check() { # what, condition...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=$((failed + 1)); fi
}

wine "$windows_bin/vantorel-cli.exe" walk "$thread" --db "$db" >"$work/out" 2>"$work/err" &
walking=$!
for _ in $(seq 300); do grep -q "正在统计第4页" "$work/err" 2>/dev/null && break; sleep 0.1; done
kill -INT "$walking"
status=0
wait "$walking" || status=$?
check "Ctrl+C ends with status 6 (was $status)" test "$status" -eq 6
check "the walk says where it stopped" grep -q "统计已停止(第" "$work/err"
check "the summary says stopped" grep -qx "status stopped" <(tr -d "\r" <"$work/out")
"$host_bin/vantorel-cli" walk -q "$thread" --db "$work/debian/data.mdb" >/dev/null
sqlite3 "$work/debian/data.mdb" "select * from data order by rowid" >"$work/debian.rows"
sqlite3 "$work/统计/data.mdb" "select * from data order by rowid" >"$work/stopped.rows"
kept=$(wc -l <"$work/stopped.rows")
check "whole pages kept ($kept rows)" test $((kept % 10)) -eq 0 -a "$kept" -ge 30 -a "$kept" -lt 300
check "the rows kept are the thread's first ones" cmp -s "$work/stopped.rows" <(head -n "$kept" "$work/debian.rows")

wine "$windows_bin/vantorel-cli.exe" walk -q "$thread" --db "$db" >/dev/null
sqlite3 "$work/统计/data.mdb" "select * from data order by rowid" >"$work/resumed.rows"
check "the next walk goes on to the Debian build's whole table" cmp -s "$work/resumed.rows" "$work/debian.rows"
[ "$failed" -eq 0 ]
