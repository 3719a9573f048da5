#!/usr/bin/env bash
# vantorel-cli.exe under wine walks the demo forum (served by the Debian build) into a folder named in Chinese,
# and its table and its three exports equal the Debian build's, read back with independent readers (Python's
# csv module, html.parser, openpyxl). Usage: cli_against_debian.sh WINDOWS-BIN HOST-BIN READERS-DIR
set -euo pipefail
windows_bin=$1 host_bin=$2 readers=$3
work=$(mktemp -d)
trap 'kill "$forum" 2>/dev/null || true; rm -rf "$work"' EXIT
"$host_bin/demo-forum" --port 0 --total-replies 47 >"$work/forum.out" &
forum=$!
for _ in $(seq 50); do grep -q 127.0.0.1 "$work/forum.out" 2>/dev/null && break; sleep 0.1; done
thread="http://$(grep -o '127.0.0.1:[0-9]*' "$work/forum.out" | head -1)/read/1.html"
mkdir -p "$work/统计" "$work/debian"
"$host_bin/make-empty-db" "$work/统计/data.mdb"
"$host_bin/make-empty-db" "$work/debian/data.mdb"
wine "$windows_bin/vantorel-cli.exe" walk -q "$thread" --db "$(winepath -w "$work/统计/data.mdb")" >/dev/null
"$host_bin/vantorel-cli" walk -q "$thread" --db "$work/debian/data.mdb" >/dev/null
failed=0 passed=0
same() { # what, first, second
  if cmp -s "$2" "$3"; then passed=$((passed + 1)); else echo "differs: $1"; failed=$((failed + 1)); fi
}
sqlite3 "$work/统计/data.mdb" "select * from data order by rowid" >"$work/windows.rows"
sqlite3 "$work/debian/data.mdb" "select * from data order by rowid" >"$work/debian.rows"
[ "$(wc -l <"$work/windows.rows")" -eq 47 ] || { echo "the Windows walk stored $(wc -l <"$work/windows.rows") rows"; failed=$((failed + 1)); }
same "the table" "$work/windows.rows" "$work/debian.rows"
for format in csv xlsx html; do
  wine "$windows_bin/vantorel-cli.exe" export "$(winepath -w "$work/统计/回复.$format")" \
    --db "$(winepath -w "$work/统计/data.mdb")" >/dev/null 2>&1
  "$host_bin/vantorel-cli" export "$work/debian/回复.$format" --db "$work/debian/data.mdb" >/dev/null 2>&1
  /usr/bin/python3 "$readers/read_$format.py" "$work/统计/回复.$format" >"$work/windows.$format.json"
  /usr/bin/python3 "$readers/read_$format.py" "$work/debian/回复.$format" >"$work/debian.$format.json"
  same "the $format export" "$work/windows.$format.json" "$work/debian.$format.json"
done
# The checkable draw: one rule, the same rows and value give the same 公示 and list on both systems, and each
# system's verify accepts the other's files.
"$host_bin/vantorel-cli" draw-rule "$thread" --until "2008-05-06 08:40:00" --value "福彩3D 开奖号码" -k 3 \
  --out "$work/规则" >/dev/null 2>&1
wine "$windows_bin/vantorel-cli.exe" draw --rule "$(winepath -w "$work/规则/规则.txt")" --value 583 \
  --db "$(winepath -w "$work/统计/data.mdb")" --out "$(winepath -w "$work/统计/公示")" >/dev/null 2>&1
"$host_bin/vantorel-cli" draw --rule "$work/规则/规则.txt" --value 583 --db "$work/debian/data.mdb" \
  --out "$work/debian/公示" >/dev/null 2>&1
for file in 公示.txt 名单.csv 公示-BBCode.txt; do
  same "the draw's $file" "$work/统计/公示/$file" "$work/debian/公示/$file"
done
wine "$windows_bin/vantorel-cli.exe" verify "$(winepath -w "$work/debian/公示/公示.txt")" \
  "$(winepath -w "$work/debian/公示/名单.csv")" | tr -d '\r' >"$work/windows.verify"
"$host_bin/vantorel-cli" verify "$work/统计/公示/公示.txt" "$work/统计/公示/名单.csv" >"$work/debian.verify"
echo 一致 >"$work/agreed"
same "Windows' verify of Debian's files" "$work/windows.verify" "$work/agreed"
same "Debian's verify of Windows' files" "$work/debian.verify" "$work/agreed"
# Each command's help names it as on Debian, not the program's Windows path.
for command in walk rank draw verify; do
  wine "$windows_bin/vantorel-cli.exe" "$command" --help | tr -d '\r' | grep -m1 '^Usage:' >"$work/windows.usage"
  "$host_bin/vantorel-cli" "$command" --help | grep -m1 '^Usage:' >"$work/debian.usage"
  same "the usage line of $command" "$work/windows.usage" "$work/debian.usage"
done
# A database that is not there is named in Windows' own spelling.
wine "$windows_bin/vantorel-cli.exe" rank --db 'C:\nowhere\data.mdb' 2>&1 | tr -d '\r' >"$work/windows.missing" || true
echo 'vantorel-cli: 找不到回复数据库 C:\nowhere\data.mdb' >"$work/missing"
same "the missing database's message" "$work/windows.missing" "$work/missing"
# A forum no built-in engine reads, its topics for members alone: a profile in the user's profile folder (named in
# Chinese), the browser's session as a cookies.txt file; probe and walk give what they give on Debian.
"$host_bin/demo-forum" --port 0 --engine custom --members-only --total-replies 23 >"$work/custom.out" &
custom=$!
trap 'kill "$forum" "$custom" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do grep -q 127.0.0.1 "$work/custom.out" 2>/dev/null && break; sleep 0.1; done
host=$(grep -o '127.0.0.1:[0-9]*' "$work/custom.out" | head -1)
mkdir -p "$work/配置"
sed "s/{host}/$host/" "$(dirname "$0")/../support/custom-forum-profile.toml" >"$work/配置/xiaozhan.toml"
session=$(curl -s "http://$host/admin/session")
printf '# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsession\t%s\n' "$session" >"$work/配置/cookies.txt"
"$host_bin/make-empty-db" "$work/统计/custom.mdb"
"$host_bin/make-empty-db" "$work/debian/custom.mdb"
VANTOREL_PROFILES="$(winepath -w "$work/配置")" wine "$windows_bin/vantorel-cli.exe" probe "http://$host/topic/1?pg=2" \
  --cookies "$(winepath -w "$work/配置/cookies.txt")" 2>/dev/null | tr -d '\r' >"$work/windows.probe"
VANTOREL_PROFILES="$work/配置" "$host_bin/vantorel-cli" probe "http://$host/topic/1?pg=2" \
  --cookies "$work/配置/cookies.txt" 2>/dev/null >"$work/debian.probe"
grep -q '找到 10 条回复' "$work/debian.probe" || { echo "Debian's probe: $(head -1 "$work/debian.probe")"; failed=$((failed + 1)); }
same "the probe of a profile's page" "$work/windows.probe" "$work/debian.probe"
VANTOREL_PROFILES="$(winepath -w "$work/配置")" wine "$windows_bin/vantorel-cli.exe" walk -q "http://$host/topic/1" \
  --cookies "$(winepath -w "$work/配置/cookies.txt")" --db "$(winepath -w "$work/统计/custom.mdb")" >/dev/null 2>&1
VANTOREL_PROFILES="$work/配置" "$host_bin/vantorel-cli" walk -q "http://$host/topic/1" \
  --cookies "$work/配置/cookies.txt" --db "$work/debian/custom.mdb" >/dev/null 2>&1
# Kept in Windows' Credential Manager, the session serves a later run unasked.
"$host_bin/make-empty-db" "$work/统计/kept.mdb"
"$host_bin/make-empty-db" "$work/统计/recalled.mdb"
VANTOREL_PROFILES="$(winepath -w "$work/配置")" wine "$windows_bin/vantorel-cli.exe" walk -q "http://$host/topic/1" \
  --cookies "$(winepath -w "$work/配置/cookies.txt")" --keep-cookies --db "$(winepath -w "$work/统计/kept.mdb")" \
  >/dev/null 2>"$work/kept.err" || true
VANTOREL_PROFILES="$(winepath -w "$work/配置")" wine "$windows_bin/vantorel-cli.exe" walk -q "http://$host/topic/1" \
  --db "$(winepath -w "$work/统计/recalled.mdb")" >/dev/null 2>"$work/recalled.err" || true
sqlite3 "$work/统计/recalled.mdb" "select * from data order by rowid" >"$work/windows.recalled"
VANTOREL_PROFILES="$(winepath -w "$work/配置")" wine "$windows_bin/vantorel-cli.exe" walk -q "http://$host/topic/1" \
  --forget-cookies --restart --db "$(winepath -w "$work/统计/recalled.mdb")" >/dev/null 2>&1 && forgotten=0 || forgotten=$?
tr -d '\r' <"$work/recalled.err" | grep -q '用记住的浏览器登录：1 个 cookie 发给这个论坛' \
  || { echo "no kept session recalled: $(tr -d '\r' <"$work/kept.err") / $(tr -d '\r' <"$work/recalled.err")"; failed=$((failed + 1)); }
[ "$forgotten" -eq 3 ] || { echo "a forgotten session still served (exit $forgotten)"; failed=$((failed + 1)); }
sqlite3 "$work/统计/custom.mdb" "select * from data order by rowid" >"$work/windows.custom"
sqlite3 "$work/debian/custom.mdb" "select * from data order by rowid" >"$work/debian.custom"
[ "$(wc -l <"$work/debian.custom")" -eq 23 ] || { echo "Debian's walk with the profile stored $(wc -l <"$work/debian.custom") rows"; failed=$((failed + 1)); }
same "the table walked with a profile and the browser's session" "$work/windows.custom" "$work/debian.custom"
same "the table walked with the session kept in the Credential Manager" "$work/windows.recalled" "$work/debian.custom"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
