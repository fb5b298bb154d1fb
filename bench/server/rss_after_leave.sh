#!/usr/bin/env bash
# What quorvana-server gives back when its clients leave. For each load and thread count a
# fresh server is started and the script prints its RSS: empty (after start), with all
# clients (the most seen while they were there), per connection, and 2 s and 60 s after
# they all left (with the anonymous part, what the allocator holds; the rest is code and
# data paged in from files). Loads:
#   idle  10 000 authenticated clients that stay idle (with RELAY: in 2500 rooms of 4)
#   flat  1000 rooms x 4 clients relaying flat out, at most 4 events of each in flight
# Loopback only; every run is bounded in time; it stops what it started, by pid.
#
#   bench/server/rss_after_leave.sh                       # qs_load drives the loads
#   RELAY=<relay bench folder> bench/server/rss_after_leave.sh
#        # the node generator of the side-by-side relay bench (RELAY/colyseus/loadgen.mjs)
#
# Env: QS (server, default build/release/server/app/quorvana-server), QS_LOAD (default
#      build/release/bench/server/qs_load), THREADS ("1 8"), LOADS ("idle flat"),
#      DURATION (s of load, 6), SETTLE (s after the leave for the last figure, 60),
#      SERVER_CPUS (7-10), GEN_CPUS (11-14), TUNABLES (GLIBC_TUNABLES of the server only, default
#      none; glibc.malloc.tcache_count=0 shows what the allocator's per-thread caches keep).
set -euo pipefail
cd "$(dirname "$0")/../.."
QS=${QS:-build/release/server/app/quorvana-server}
QS_LOAD=${QS_LOAD:-build/release/bench/server/qs_load}
RELAY=${RELAY:-}
THREADS=${THREADS:-"1 8"}
LOADS=${LOADS:-"idle flat"}
DURATION=${DURATION:-6}
SETTLE=${SETTLE:-60}
SERVER_CPUS=${SERVER_CPUS:-7-10}
GEN_CPUS=${GEN_CPUS:-11-14}
TUNABLES=${TUNABLES:-}
[ -x "$QS" ] || { echo "no server binary at $QS (set QS)"; exit 1; }
if [ -n "$RELAY" ]; then
  [ -f "$RELAY/colyseus/loadgen.mjs" ] || { echo "RELAY must hold colyseus/loadgen.mjs"; exit 1; }
else
  [ -x "$QS_LOAD" ] || { echo "no qs_load at $QS_LOAD (set QS_LOAD, or RELAY)"; exit 1; }
fi
[ "$DURATION" -ge 1 ] && [ "$DURATION" -le 60 ] || { echo "DURATION must be 1..60"; exit 1; }
[ "$SETTLE" -ge 2 ] && [ "$SETTLE" -le 300 ] || { echo "SETTLE must be 2..300"; exit 1; }
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# shellcheck source=server_run.sh
. bench/server/server_run.sh
WORK=$(mktemp -d /tmp/rss-after-leave-XXXXXX)
SAMPLER=""
cleanup() {
  if [ -n "$SAMPLER" ]; then kill "$SAMPLER" 2>/dev/null || true; wait "$SAMPLER" 2>/dev/null || true; fi
  stop_server
  rm -rf "$WORK"
}
trap cleanup EXIT

kib() { awk -v key="$2:" '$1 == key {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
mib() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; }

printf '| load | threads | clients | empty MiB | with clients MiB | KiB per client | 2 s after MiB | %s s after MiB (anon) | within 20 %% |\n' "$SETTLE"
printf '|---|---:|---:|---:|---:|---:|---:|---:|---|\n'
for load in $LOADS; do
  for threads in $THREADS; do
    data=$WORK/data-$load-$threads
    mkdir -p "$data"
    log=$WORK/server-$load-$threads.log
    start_server "$log" env GLIBC_TUNABLES="$TUNABLES" taskset -c "$SERVER_CPUS" "$QS" --data "$data" --listen 127.0.0.1:0 \
      --threads "$threads" --log-level info --max-connections 100000 --message-rate 1000000 --message-burst 1000000 \
      --guest-accounts-per-hour 100000000
    sleep 1
    empty=$(kib "$SPID" VmRSS)
    # The most RSS seen while the clients are there, sampled five times a second.
    peakFile=$WORK/peak-$load-$threads
    (peak=0; while kill -0 "$SPID" 2>/dev/null; do
       now=$(kib "$SPID" VmRSS); [ "${now:-0}" -gt "$peak" ] && peak=$now && echo "$peak" > "$peakFile"
       sleep 0.2
     done) &
    SAMPLER=$!
    case $load in
      idle) clients=10000 ;;
      flat) clients=4000 ;;
      *) echo "unknown load $load"; exit 1 ;;
    esac
    if [ -n "$RELAY" ]; then
      case $load in
        idle) args="--rooms 2500 --period-ms 1000000000" ;;
        flat) args="--rooms 1000 --period-ms 0 --window 4" ;;
      esac
      # shellcheck disable=SC2086
      timeout 400 taskset -c "$GEN_CPUS" node "$RELAY/colyseus/loadgen.mjs" --adapter quorvana $args --payload obj \
        --duration "$DURATION" --warmup 2 --workers 8 --port "$PORT" > "$WORK/load-$load-$threads.txt" 2>&1 ||
        echo "(load failed: $(tail -1 "$WORK/load-$load-$threads.txt"))"
    else
      case $load in
        idle) args="--mode idle --connections 10000" ;;
        flat) args="--mode flat --rooms 1000 --members 4 --window 4 --threads 4" ;;
      esac
      # shellcheck disable=SC2086
      timeout 400 taskset -c "$GEN_CPUS" "$QS_LOAD" --port "$PORT" --pid "$SPID" --key-file "$data/token.key" $args \
        --duration "$DURATION" > "$WORK/load-$load-$threads.txt" 2>&1 ||
        echo "(load failed: $(tail -1 "$WORK/load-$load-$threads.txt"))"
    fi
    sleep 2
    after2=$(kib "$SPID" VmRSS)
    sleep $((SETTLE - 2))
    after=$(kib "$SPID" VmRSS)
    afterAnon=$(kib "$SPID" RssAnon)
    kill "$SAMPLER" 2>/dev/null || true
    wait "$SAMPLER" 2>/dev/null || true
    SAMPLER=""
    peak=$(cat "$peakFile" 2>/dev/null || echo "$empty")
    within=no
    [ "$after" -le $((empty * 12 / 10)) ] && within=yes
    printf '| %s | %s | %s | %s | %s | %s | %s | %s (%s) | %s |\n' "$load" "$threads" "$clients" "$(mib "$empty")" \
      "$(mib "$peak")" "$(awk -v p="$peak" -v e="$empty" -v n="$clients" 'BEGIN {printf "%.2f", (p - e) / n}')" \
      "$(mib "$after2")" "$(mib "$after")" "$(mib "$afterAnon")" "$within"
    stop_server
  done
done
