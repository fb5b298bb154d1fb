#!/usr/bin/env bash
# The room relay side by side with the reference relay of the relay bench (its uws/server.mjs),
# both driven by that bench's Node load generator (colyseus/loadgen.mjs, one event per
# WebSocket message), in one run with the repetitions interleaved: for each repetition and
# load, every server in turn, each a fresh process pinned to cores of its own and the
# generator pinned to the others. It prints a markdown table per load and server (medians
# [range] of delivered/s, CPU us per delivery, p50, p99, p99/p50), then the pairs: each
# repetition's quorvana run over the reference relay's run of the same load, and their median.
# Loopback only; every run is bounded in time; the servers it starts are stopped by their pid.
#
#   RELAY=<relay bench folder> bench/server/relay_side_by_side.sh
#   RELAY=... REPS=5 LOADS="flat-r1000-w4" SERVERS="ref q1 q4" bench/server/relay_side_by_side.sh
#   RELAY=... QS_BASE=<an older quorvana-server> SERVERS="ref q1 b1" ...   # b<K>: that binary
#
# Env: RELAY (the relay bench folder; its colyseus/ and uws/ need their node_modules, `npm ci`),
#      QS (quorvana-server, default build/release/server/app/quorvana-server), QS_BASE (the
#      binary of the b<K> servers), SERVERS ("ref q1 q4": ref = the reference relay on one
#      core, q<K> = quorvana-server --threads K on K cores), ONLY_<load, - as _> (the servers
#      of that load instead, e.g. ONLY_paced_r1000_p1000="ref q1"), LOADS (labels below), REPS (5),
#      DURATION (8 s measured), WARMUP (3 s), WORKERS (generator processes, 10),
#      SERVER_LAST_CPU (the servers take the cores up to this one: K cores end there; default
#      the last), GEN_CPUS (default every core below the largest server's), RESULTS (folder).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
RELAY=${RELAY:?set RELAY to the relay bench folder (with colyseus/loadgen.mjs and uws/server.mjs)}
QS=${QS:-$ROOT/build/release/server/app/quorvana-server}
QS_BASE=${QS_BASE:-}
SERVERS=${SERVERS:-"ref q1 q4"}
LOADS=${LOADS:-"flat-r1000-w4 flat-r100-w16 paced-r1000-p1000"}
REPS=${REPS:-5}
DURATION=${DURATION:-8}
WARMUP=${WARMUP:-3}
WORKERS=${WORKERS:-10}
NCPU=$(nproc)
LAST=${SERVER_LAST_CPU:-$((NCPU - 1))}
MAXK=1
for s in $SERVERS; do
  case $s in q*|b*) k=${s#?}; [ "$k" -gt "$MAXK" ] && MAXK=$k ;; esac
done
GEN_CPUS=${GEN_CPUS:-0-$((LAST - MAXK))}
LOADGEN=$RELAY/colyseus/loadgen.mjs
[ -f "$LOADGEN" ] && [ -f "$RELAY/uws/server.mjs" ] || { echo "RELAY must hold colyseus/loadgen.mjs and uws/server.mjs"; exit 1; }
[ -d "$RELAY/uws/node_modules" ] && [ -d "$RELAY/colyseus/node_modules" ] || { echo "run npm ci in $RELAY/colyseus and $RELAY/uws first"; exit 1; }
[ -x "$QS" ] || { echo "no quorvana-server at $QS (set QS)"; exit 1; }
[[ " $SERVERS " != *" b"* ]] || [ -x "$QS_BASE" ] || { echo "b<K> servers need QS_BASE"; exit 1; }
RESULTS=${RESULTS:-$(mktemp -d "${TMPDIR:-/tmp}/qs-side-XXXXXX")}
mkdir -p "$RESULTS"
OUT=$RESULTS/run.jsonl
: > "$OUT"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# label | loadgen arguments
declare -A ARGS=(
  [flat-r1000-w4]="--rooms 1000 --period-ms 0 --window 4"
  [flat-r100-w16]="--rooms 100 --period-ms 0 --window 16"
  [paced-r1000-p1000]="--rooms 1000 --period-ms 1000"
)

SPID=""
WORK=""
stop_server() {
  if [ -n "$SPID" ]; then
    kill -TERM "$SPID" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$SPID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$SPID" 2>/dev/null || true
    wait "$SPID" 2>/dev/null || true
  fi
  SPID=""
  if [ -n "$WORK" ]; then rm -rf "$WORK"; WORK=""; fi
}
trap stop_server EXIT
free_port() { node -e 'const s=require("net").createServer().listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})'; }

echo "# servers $SERVERS on cores ..$LAST, generator ($WORKERS workers) on $GEN_CPUS; reps $REPS, ${DURATION}s;" \
     "load at start: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$RESULTS/meta.txt"
for rep in $(seq 1 "$REPS"); do
  for load in $LOADS; do
    args=${ARGS[$load]:?unknown load $load}
    only=ONLY_${load//-/_}
    for srv in ${!only:-$SERVERS}; do
      k=1
      [[ $srv == ref ]] || k=${srv#?}
      scpus="$((LAST - k + 1))-$LAST"
      port=$(free_port)
      log=$RESULTS/server-$load-$srv-$rep.log
      adapter=quorvana
      case $srv in
        ref) adapter=uws
             (cd "$RELAY/uws" && exec env PORT="$port" taskset -c "$scpus" node server.mjs) > "$log" 2>&1 & ;;
        q*|b*) bin=$QS
             [[ $srv == b* ]] && bin=$QS_BASE
             WORK=$(mktemp -d "${TMPDIR:-/tmp}/qs-side-run-XXXXXX")
             # The flat loads send far past a player's budget, and every client is a new guest of
             # one address: both limits lifted out of the way.
             QUORVANA_MESSAGE_RATE=1000000 QUORVANA_MESSAGE_BURST=1000000 QUORVANA_GUEST_ACCOUNTS_PER_HOUR=100000000 \
               taskset -c "$scpus" "$bin" --data "$WORK" --listen "127.0.0.1:$port" --threads "$k" > "$log" 2>&1 & ;;
        *) echo "unknown server $srv"; exit 1 ;;
      esac
      SPID=$!
      for _ in $(seq 1 100); do
        grep -q listening "$log" 2>/dev/null && break
        kill -0 "$SPID" 2>/dev/null || break
        sleep 0.1
      done
      grep -q listening "$log" || { echo "server $srv did not start:"; cat "$log"; exit 1; }
      sleep 0.5
      echo "== rep $rep $load $srv (server cores $scpus) load $(cut -d' ' -f1 /proc/loadavg)"
      # shellcheck disable=SC2086
      timeout 300 taskset -c "$GEN_CPUS" node "$LOADGEN" --adapter "$adapter" $args --payload obj \
        --duration "$DURATION" --warmup "$WARMUP" --workers "$WORKERS" --port "$port" --server-pid "$SPID" \
        --label "$load|$srv|$rep|$(cut -d' ' -f1 /proc/loadavg)" --out "$OUT" > "$RESULTS/gen-$load-$srv-$rep.txt" 2>&1 \
        || echo "   (run failed)"
      tail -1 "$OUT" | cut -c1-300
      stop_server
      sleep 1
    done
  done
done
node "$HERE/relay_side_by_side_summary.mjs" "$OUT" | tee "$RESULTS/summary.md"
echo "results: $RESULTS"
