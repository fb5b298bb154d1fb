#!/usr/bin/env bash
# Back up and restore as docs/operations.md says, word for word: its "Back up" and "Restore"
# commands are read from the document and run with the state folder, the backup folder, the
# service's user and systemctl standing for a test's own (sudo runs the command itself). The
# backups must be readable by their owner only, and the restored server must start as the
# service's user and still know the account made before the backup. Run as root, the server
# runs as nobody, as the unit runs it as its own user, and the test also shows the fault the
# ownership guards against: a restored database root owns stops the server.
# Usage: RestoreTest.sh SERVER_BINARY OPERATIONS_MD
set -euo pipefail
binary=$1 doc=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvana-restore-XXXXXX")
chmod 755 "$work"
state="$work/state" backups="$work/backups" log="$work/server.log"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$log" ] && tail -5 "$log" >&2; exit 1; }

if [ "$(id -u)" -eq 0 ]; then
  user=nobody group=$(id -gn nobody)
  as_service=(setpriv --reuid="$user" --regid="$group" --clear-groups --)
else
  user=$(id -un) group=$(id -gn)
  as_service=()
fi
# The state folder as systemd's StateDirectory= makes it: owned by the service's user, 0700.
mkdir -p "$state"
chown "$user:$group" "$state"
chmod 700 "$state"
cp "$binary" "$work/quorvana-server"
chmod 755 "$work/quorvana-server"

port=""
start_server() {
  : >"$log"
  chmod 666 "$log"
  "${as_service[@]}" "$work/quorvana-server" --data "$state" --listen 127.0.0.1:0 2>>"$log" &
  server_pid=$!
  port=""
  for _ in $(seq 1 200); do
    port=$(sed -n 's/.*event=listening address=127.0.0.1:\([0-9]*\).*/\1/p' "$log" | head -1)
    [ -n "$port" ] && return 0
    kill -0 "$server_pid" 2>/dev/null || { wait "$server_pid" || true; server_pid=""; return 1; }
    sleep 0.1
  done
  return 1
}
stop_server() {
  [ -n "$server_pid" ] || return 0
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  server_pid=""
}
login() {  # login CREATE: the account id of the custom id "restore-test"
  curl -fsS --max-time 10 -H 'Content-Type: application/json' \
    -d "{\"customId\":\"restore-test\",\"createAccount\":$1}" "http://127.0.0.1:$port/backend/login/custom" |
    sed -n 's/.*"accountId":"\([^"]*\)".*/\1/p'
}
# The indented command lines of the paragraph that starts with **TITLE**.
commands_of() {
  awk -v title="**$1" 'index($0, title) == 1 { inside = 1; next }
                      inside && /^    / { print substr($0, 5); found = 1; next }
                      inside && found && !/^    / { exit }' "$doc"
}
# The document's commands with this test's places and stand-ins.
run_documented() {
  local commands
  commands=$(commands_of "$1" | sed -e "s|/var/lib/quorvana-server|$state|g" -e "s|/var/backups/quorvana|$backups|g" \
                                    -e "s|-o quorvana-server -g quorvana-server|-o $user -g $group|g")
  [ -n "$commands" ] || fail "no commands under **$1** in $doc"
  sudo() { "$@"; }
  systemctl() { case "$1" in stop) stop_server ;; start) start_server || fail "the server did not start" ;; esac; }
  eval "$commands"
  unset -f sudo systemctl
}

start_server || fail "the server did not start on a fresh state folder"
account=$(login true)
[ -n "$account" ] || fail "no account made"

run_documented "Back up"
for file in "$backups/quorvana.db" "$backups/token.key"; do
  [ -f "$file" ] || fail "the backup made no $file"
  [ "$(stat -c %a "$file")" = 600 ] || fail "$file is readable by others (mode $(stat -c %a "$file"))"
done
[ "$(stat -c %a "$backups")" = 700 ] || fail "the backup folder is open to others"

if [ "$(id -u)" -eq 0 ]; then
  # The fault the documented ownership mends: a database restored as root's own file.
  stop_server
  rm -f "$state/quorvana.db-wal" "$state/quorvana.db-shm"
  install -m 600 "$backups/quorvana.db" "$state/quorvana.db"
  if start_server; then fail "the server started on a database it cannot write"; fi
  grep -q "^quorvana-server: " "$log" || fail "no reason given for the unusable database"
  echo "a database restored as root's own file stops the server: $(grep "^quorvana-server: " "$log" | head -1)"
  chown "$user:$group" "$state/quorvana.db"
  start_server || fail "the server did not start again"
fi

# Something written after the backup, which the restore must undo.
curl -fsS --max-time 10 -H 'Content-Type: application/json' -d '{"customId":"after-backup","createAccount":true}' \
  "http://127.0.0.1:$port/backend/login/custom" >/dev/null || fail "no login after the backup"

run_documented "Restore:"
[ -n "$port" ] || fail "the restored server did not start"
[ "$(stat -c %U "$state/quorvana.db")" = "$user" ] || fail "the restored database is not the service user's"
[ "$(login false)" = "$account" ] || fail "the restored server does not know the account of the backup"
code=$(curl -s -o /dev/null -w '%{http_code}' -H 'Content-Type: application/json' \
  -d '{"customId":"after-backup","createAccount":false}' "http://127.0.0.1:$port/backend/login/custom")
[ "$code" = 404 ] || fail "an account made after the backup survived the restore (HTTP $code)"
stop_server
echo "restore ok: backups 0600 in a 0700 folder, restored files $user's, account $account back"
