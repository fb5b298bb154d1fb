#!/usr/bin/env bash
# The commands of README.md and docs/ run as they are written: README's example server and
# simulator lines, and the TLS try-out of docs/operations.md (an authority, a certificate, the
# server on it, curl trusting it). Each folder `build/release/` of a command stands for this
# build tree, and the server's fixed port for a free one. Every `build/FOLDER/PATH` a
# document names must be a program this build tree makes (after the documented configure).
# Usage: DocCommandsTest.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source=$1 build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvana-docs-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# The indented lines of FILE's block that starts with a line matching PATTERN.
block() {
  awk -v pattern="$2" '!inside && $0 ~ pattern && /^    / { inside = 1 }
                       inside && /^    / { print substr($0, 5); next }
                       inside { exit }' "$1"
}
as_here() { sed -e "s|build/release/|$build/|g" -e "s|/tmp/qdata|$work/qdata|g"; }

# A server line: started in the background on a free port; echoes the port once it listens.
start_server() {  # start_server LOG COMMAND...
  local log=$1; shift
  "$@" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do
    local port
    port=$(sed -n 's/.*event=listening address=[^ ]*:\([0-9]*\) .*/\1/p' "$log" | head -1)
    if [ -n "$port" ]; then echo "$port"; return 0; fi
    sleep 0.1
  done
  return 1
}

cd "$source"
server_line=$(block README.md 'quorvana-server --data' | as_here | sed 's/:8470/:0/')
sim_line=$(block README.md 'quorvana sim' | grep ' sim ' | as_here)
[ -n "$server_line" ] && [ -n "$sim_line" ] || bad "README.md's example lines are not where this test looks"
read -r -a server_words <<<"$server_line"
start_server "$work/readme-server.log" "${server_words[@]}" >/dev/null || bad "README's server line did not start: $(tail -2 "$work/readme-server.log")"
read -r -a sim_words <<<"$sim_line"
if "${sim_words[@]}" >"$work/sim.out" 2>"$work/sim.err"; then
  grep -q '^{"event":"roll"' "$work/sim.out" || bad "README's sim line printed no rolls"
else
  bad "README's sim line failed: $(head -2 "$work/sim.err")"
fi

# docs/operations.md's TLS try-out, in a folder of its own.
mkdir -p "$work/tls"
tls=$(block docs/operations.md 'openssl req -x509')
(
  cd "$work/tls" || exit 1
  openssl_lines=$(sed -n '/^openssl\|^    \|^printf/p' <<<"$tls" | sed '/quorvana-server\|^curl\|quorvana bot/d')
  eval "$openssl_lines" >openssl.log 2>&1 || { echo "FAIL: the openssl lines failed: $(tail -3 openssl.log)"; exit 1; }
  server=$(grep '^quorvana-server ' <<<"$tls" | sed -e "s|^quorvana-server|$build/server/app/quorvana-server --data $work/tls-data|" -e 's/:8443/:0/')
  read -r -a words <<<"$server"
  "${words[@]}" >server.log 2>&1 &
  pid=$!
  port=""
  for _ in $(seq 1 200); do
    port=$(sed -n 's/.*event=listening address=127.0.0.1:\([0-9]*\) .*/\1/p' server.log | head -1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "FAIL: the TLS server line did not start: $(tail -2 server.log)"; kill "$pid"; exit 1; }
  curl_line=$(grep '^curl ' <<<"$tls" | sed "s/:8443/:$port/")
  eval "$curl_line" 2>/dev/null | grep -q '"ok"' || { echo "FAIL: $curl_line"; kill "$pid"; exit 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null
  exit 0
) || fail=1

# Program paths under build/: each is a program of this tree (built by the documented steps);
# under build/release, one that tools/play.sh builds there.
for doc in README.md docs/*.md; do
  for path in $(grep -o 'build/[a-z]*/[A-Za-z0-9_/.-]*' "$doc" | sort -u); do
    case "$path" in build/package/*) continue ;; esac  # what cpack makes
    case "$path" in build/web/*|build/*/web|build/*/web/*) continue ;; esac  # what tools/web-build.sh makes
    relative=${path#build/*/}
    [ "$relative" = CPackConfig.cmake ] && continue
    # build/release is tools/play.sh's folder: it holds the two programs and no tests.
    case "$path" in build/release/*)
      case "$relative" in src/app/quorvana|server/app/quorvana-server) ;; *) bad "$doc names $path, which tools/play.sh's build does not make" ;; esac ;;
    esac
    case "$relative" in bench/*) [ -d "$build/bench" ] || continue ;; esac  # a tree without benchmarks
    [ -e "$build/$relative" ] || [ -e "$build/${relative%/*}" ] ||
      bad "$doc names $path, which this build tree does not have"
  done
done
[ "$fail" -eq 0 ] && echo "documented commands ok"
exit "$fail"
