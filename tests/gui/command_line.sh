#!/usr/bin/env bash
# The game's command line as a person meets it: --version, --help listing every subcommand,
# bad arguments (exit 2, one line on stderr), and a display that is not there (exit 1 with one
# clear line instead of a game running invisibly).
#   command_line.sh QUORVANA QUORVANA_SERVER
set -uo pipefail
game=$1 server=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data SDL_AUDIODRIVER=dummy
fail=0
expect() {  # expect CODE PATTERN -- command...
  local code=$1 pattern=$2; shift 3
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$code" ] || ! grep -Eq "$pattern" "$work/out" "$work/err"; then
    echo "FAIL: $* exited $got (wanted $code) and said:"; cat "$work/out" "$work/err"; fail=1
  else
    echo "ok: $*"
  fi
}
lines() { cat "$work/err" | wc -l; }
expect 0 '^quorvana [0-9]+\.[0-9]+\.[0-9]+ \(' -- "$game" --version
expect 0 '^quorvana bot [0-9]+\.[0-9]+\.[0-9]+ \(' -- "$game" bot --version
expect 0 '^quorvana-server [0-9]+\.[0-9]+\.[0-9]+ \(' -- "$server" --version
expect 0 'sim .*' -- "$game" --help
grep -q '^  bot ' "$work/out" || { echo "FAIL: --help does not list bot"; fail=1; }
expect 2 '^quorvana: ' -- "$game" --no-such-option
[ "$(lines)" -eq 1 ] || { echo "FAIL: more than one line for a bad argument"; fail=1; }
expect 2 '^quorvana: ' -- "$game" sim --no-such-option
[ "$(lines)" -eq 1 ] || { echo "FAIL: more than one line for a bad sim argument"; fail=1; }
expect 2 '^quorvana: ' -- "$game" --time-scale 0
expect 2 '^quorvana: --server must be an address' -- env DISPLAY= WAYLAND_DISPLAY= "$game" --server notaurl --mute
[ "$(lines)" -eq 1 ] || { echo "FAIL: more than one line for a bad --server"; fail=1; }
# The simulator's errors go to stderr, so its stdout stays JSON lines.
expect 2 'cannot read' -- "$game" sim "$work/no-such-scenario.json"
[ -s "$work/out" ] && { echo "FAIL: sim wrote its error to stdout"; fail=1; }
echo '{"variant":"Classic"' >"$work/broken.json"
expect 2 '.' -- "$game" sim "$work/broken.json"
[ -s "$work/out" ] && { echo "FAIL: sim wrote a malformed scenario's line to stdout"; fail=1; }
# A bad wallet action is refused before anything is made on disk.
expect 2 '^usage: quorvana-server wallet' -- "$server" wallet bogus --data "$work/wallet-data"
[ -e "$work/wallet-data" ] && { echo "FAIL: wallet bogus created its data folder"; fail=1; }
expect 1 'no display' -- env DISPLAY= WAYLAND_DISPLAY= "$game" --mute
expect 1 'no real display' -- env DISPLAY=:97 WAYLAND_DISPLAY= "$game" --mute
exit $fail
