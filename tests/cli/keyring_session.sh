#!/usr/bin/env bash
# The browser's session kept in the system's credential store (the Secret Service, a GNOME Keyring started here on
# a session bus of its own, in a home of its own): a walk with --cookies --keep-cookies keeps it, a later run walks
# the members-only forum with it unasked, --forget-cookies removes it, and a walk after that meets the login. The
# session's value is in no output, not in the database and not in the keyring's file in the clear.
# Usage: keyring_session.sh BIN-DIR
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'kill "$forum" 2>/dev/null || true; rm -rf "$work"' EXIT
"$bin/demo-forum" --port 0 --engine custom --members-only --total-replies 23 >"$work/forum.out" &
forum=$!
for _ in $(seq 50); do grep -q 127.0.0.1 "$work/forum.out" 2>/dev/null && break; sleep 0.1; done
host=$(grep -o '127.0.0.1:[0-9]*' "$work/forum.out" | head -1)
mkdir -p "$work/profiles" "$work/home"
sed "s/{host}/$host/" "$(dirname "$0")/../support/custom-forum-profile.toml" >"$work/profiles/xiaozhan.toml"
session=$(curl -s "http://$host/admin/session")
echo "Cookie: session=$session" >"$work/cookies.txt"
"$bin/make-empty-db" "$work/kept.mdb"
"$bin/make-empty-db" "$work/recalled.mdb"
export work bin host HOME="$work/home" XDG_DATA_HOME="$work/home/data" VANTOREL_PROFILES="$work/profiles"
dbus-run-session -- bash -c '
  printf secret | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  thread="http://$host/topic/1"
  "$bin/vantorel-cli" walk -q "$thread" --cookies "$work/cookies.txt" --keep-cookies --db "$work/kept.mdb" \
    >"$work/1.out" 2>"$work/1.err"; echo $? >"$work/1.status"
  "$bin/vantorel-cli" walk -q "$thread" --db "$work/recalled.mdb" >"$work/2.out" 2>"$work/2.err"; echo $? >"$work/2.status"
  "$bin/vantorel-cli" walk -q "$thread" --forget-cookies --restart --db "$work/recalled.mdb" >"$work/3.out" 2>"$work/3.err" \
    ; echo $? >"$work/3.status"
  "$bin/vantorel-cli" walk -q "$thread" --restart --db "$work/recalled.mdb" >"$work/4.out" 2>"$work/4.err"; echo $? >"$work/4.status"
' 2>/dev/null
failed=0
check() { # what, condition...
  local what=$1; shift
  if "$@"; then :; else echo "failed: $what"; failed=$((failed + 1)); fi
}
check "the first walk keeps the session" grep -q '用浏览器的登录：1 个 cookie 发给这个论坛，已存进系统的密码库' "$work/1.err"
check "the first walk ends" [ "$(cat "$work/1.status")" = 0 ]
check "a later run recalls it" grep -q '用记住的浏览器登录：1 个 cookie 发给这个论坛' "$work/2.err"
check "the later run ends" [ "$(cat "$work/2.status")" = 0 ]
sqlite3 "$work/kept.mdb" "select * from data order by rowid" >"$work/kept.rows"
sqlite3 "$work/recalled.mdb" "select * from data order by rowid" >"$work/recalled.rows"
check "the first walk stored the thread" [ "$(wc -l <"$work/kept.rows")" -eq 23 ]
check "the walk with the kept session stored the same table" cmp -s "$work/kept.rows" "$work/recalled.rows"
check "--forget-cookies forgets it" grep -q '系统的密码库里不再有这个论坛的浏览器登录' "$work/3.err"
check "without the session the forum asks to sign in" [ "$(cat "$work/4.status")" = 3 ]
check "the session is in no output" bash -c "! cat '$work'/*.out '$work'/*.err | grep -qF '$session'"
check "the session is not in the database" bash -c "! grep -qaF '$session' '$work/kept.mdb' '$work/recalled.mdb'"
check "the session is not in the keyring's files in the clear" bash -c "! grep -rqaF '$session' '$work/home'"
[ "$failed" -eq 0 ] && echo "all passed"
[ "$failed" -eq 0 ]
