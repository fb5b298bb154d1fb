#!/usr/bin/env bash
# Two windows, two profiles, one server: starts quorvana-server on a free loopback port and two
# GUI flows at the same moment, each on its own virtual display; both must finish one match
# against each other and report the same finishing order.
#   two_windows.sh GUI_FLOW QUORVANA_SERVER OUTDIR
set -euo pipefail
flow=$1 server=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
source "$(dirname "$0")/test_server.sh"
start_test_server "$server" "$out"
xvfb-run -a -s "-screen 0 1280x720x24" "$flow" pair "$out" first "http://127.0.0.1:$port" >"$out/first.out" 2>&1 &
first=$!
xvfb-run -a -s "-screen 0 1280x720x24" "$flow" pair "$out" second "http://127.0.0.1:$port" >"$out/second.out" 2>&1 &
second=$!
status=0
wait "$first" || status=1
wait "$second" || status=1
cat "$out/first.out" "$out/second.out"
if [ "$status" -ne 0 ]; then echo "two windows: a flow failed"; exit 1; fi
if ! cmp -s "$out/first.order" "$out/second.order"; then
  echo "two windows: the results differ"; diff "$out/first.order" "$out/second.order" || true; exit 1
fi
echo "two windows: both results windows show the same order: $(tr '\n' ' ' <"$out/first.order")"
