#!/usr/bin/env bash
# The server goes away mid-match: starts quorvana-server on a free loopback port and the
# `drop` player flow against it, which kills that server (by its pid) once the match runs.
#   server_drop.sh GUI_PLAYER QUORVANA_SERVER OUTDIR
set -euo pipefail
player=$1 server=$2 out=$3
rm -rf "$out" && mkdir -p "$out"
source "$(dirname "$0")/test_server.sh"
start_test_server "$server" "$out"
xvfb-run -a -s "-screen 0 1280x720x24" "$player" drop "$out" "http://127.0.0.1:$port" "$server_pid"
