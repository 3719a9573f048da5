#!/usr/bin/env bash
# data.mdb where the user may read but not write, on Windows' own file calls: vantorel-cli.exe, run under wine by
# an ordinary user (nobody, with a wine prefix of its own: root writes anywhere), refuses to walk with status 7
# and a message naming the folder before the forum is asked, keeps the rows, and still exports them.
# Cases: the folder takes no files (a program unzipped into Program Files), the file is read-only.
# Usage: cli_unwritable_folder.sh WINDOWS-BIN HOST-BIN
set -euo pipefail
windows_bin=$1 host_bin=$2
work=$(mktemp -d)
chmod 755 "$work"
trap 'kill "$forum" 2>/dev/null || true; chmod -R u+w "$work"; rm -rf "$work"' EXIT
"$host_bin/demo-forum" --port 0 --total-replies 12 >"$work/forum.out" &
forum=$!
for _ in $(seq 50); do grep -q 127.0.0.1 "$work/forum.out" 2>/dev/null && break; sleep 0.1; done
thread="http://$(grep -o '127.0.0.1:[0-9]*' "$work/forum.out" | head -1)/read/1.html"
mkdir -p "$work/home" "$work/bin"
cp "$windows_bin/vantorel-cli.exe" "$work/bin/"
chown -R nobody: "$work/home"
as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/home" WINEPREFIX="$work/home/.wine" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
as_user wineboot -i >/dev/null 2>&1 || true
failed=0
check() { # what, condition...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failed=$((failed + 1)); fi
}
requests() { curl -s "${thread%/read/1.html}/stats" | sed -n 's/^pages //p'; }

for barrier in folder file; do
  folder="$work/$barrier/Program Files/Vantorel"
  mkdir -p "$folder"
  "$host_bin/make-empty-db" "$folder/data.mdb"
  "$host_bin/vantorel-cli" walk -q "$thread" --db "$folder/data.mdb" >/dev/null
  sqlite3 "$folder/data.mdb" "select * from data order by rowid" >"$work/before.rows"
  chmod -R a+rX "$work/$barrier"
  if [ "$barrier" = folder ]; then chmod 555 "$folder"; else chmod 777 "$folder"; chmod 444 "$folder/data.mdb"; fi
  served=$(requests)
  status=0
  as_user wine "$work/bin/vantorel-cli.exe" walk "$thread" --db "$(windows_path "$folder/data.mdb")" \
    >/dev/null 2>"$work/err" || status=$?
  check "$barrier: the walk ends with status 7 (was $status)" test "$status" -eq 7
  if [ "$barrier" = folder ]; then
    check "folder: the message names the folder" grep -qF "这个用户不能在文件夹 $(windows_path "$folder") 里写文件" "$work/err"
  else
    check "file: the message names the read-only file" \
      grep -qF "这个文件是只读的（$(windows_path "$folder/data.mdb")）" "$work/err"
  fi
  check "$barrier: the forum was not asked" test "$(requests)" = "$served"
  sqlite3 "$folder/data.mdb" "select * from data order by rowid" >"$work/after.rows"
  check "$barrier: the rows are kept" cmp -s "$work/before.rows" "$work/after.rows"
  out="$work/home/回复-$barrier.csv"
  as_user wine "$work/bin/vantorel-cli.exe" export "$(windows_path "$out")" --db "$(windows_path "$folder/data.mdb")" \
    >/dev/null 2>"$work/err" || cat "$work/err"
  check "$barrier: the rows still export" test -s "$out"
done
[ "$failed" -eq 0 ]
