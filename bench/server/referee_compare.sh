#!/usr/bin/env bash
# The referee's cost on one server core, in one run: the same four-player matches played turn
# by turn without the referee (each device rolls and sends its DiceRoll, as before) and with it
# (devices ask to roll, the server draws, checks every move and turn end), under the match-like
# load (ROOMS rooms x 4, one step a second per member) and flat out (every step at once, only
# waiting for what the protocol waits for); then the referee alone (referee_bench).
#
#   bench/server/referee_compare.sh BUILD_DIR [ROOMS] [FLAT_ROOMS] [SECONDS]
set -euo pipefail
build=${1:?build folder, e.g. build/release}
rooms=${2:-1000}
flatRooms=${3:-100}
seconds=${4:-5}
load=$build/bench/server/qs_load
server=$build/server/app/quorvana-server

row() {  # MODE ROOMS FLAGS...
  local mode=$1 count=$2
  shift 2
  local out
  out=$("$load" --spawn "$server" --server-threads 1 --mode "$mode" --rooms "$count" --members 4 \
    --duration "$seconds" --warmup 2 "$@")
  local per cpu p50 p99 roll refused
  per=$(sed -n 's/.*delivered_per_s=\([0-9]*\).*/\1/p' <<<"$out")
  cpu=$(sed -n 's/.*server_cpu_per_s=\([0-9.]*\).*/\1/p' <<<"$out")
  p50=$(sed -n 's/^latency_us p50=\([0-9]*\).*/\1/p' <<<"$out")
  p99=$(sed -n 's/^latency_us p50=[0-9]* p99=\([0-9]*\).*/\1/p' <<<"$out")
  roll=$(sed -n 's/^roll_round_trip_us p50=[0-9]* p99=\([0-9]*\).*/\1/p' <<<"$out")
  refused=$(sed -n 's/.*refused=\([0-9]*\).*/\1/p' <<<"$out")
  printf "| %-5s | %-9s | %6s | %10s | %8s | %8s | %8s | %9s | %7s |\n" "$mode" "$([[ $1 == --referee ]] && echo on || echo off)" "$count" "$per" "$cpu" "$p50" "$p99" \
    "${roll:--}" "${refused:-0}"
}

echo "| load  | referee   |  rooms | deliveries/s | server cores | relay p50 µs | relay p99 µs | roll p99 µs | refused |"
# referee "off": the devices roll (--game); "on": the server referees (--referee).
echo "|---|---|---|---|---|---|---|---|---|"
row match "$rooms" --game
row match "$rooms" --referee
row flat "$flatRooms" --game
row flat "$flatRooms" --referee
echo
"$build/bench/server/referee_bench" --matches 200 --repeats 5
