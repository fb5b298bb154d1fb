#!/usr/bin/env bash
# How the room relay scales with cores: for each K, a fresh quorvana-server --threads K
# pinned to K cores, driven flat out by qs_load on cores of its own (the same cores for every
# K), repetitions interleaved (K = 1 2 4 8, then again), then a markdown summary per K:
# median [min-max] of delivered/s, latency, server CPU, server CPU per delivery, the
# generator's CPU and its busiest client loop (a figure counts only while that stays well
# below 100 %), lost and out-of-order events. Loopback only, every run bounded in time; the
# servers it starts are stopped by their pid.
#
#   bench/server/scaling.sh                                   # K = 1 2 4 8 on cores 0-7, qs_load on 8..last
#   SERVER_FIRST_CPU=7 KS="1 2 4" GEN_CPUS=11-14 REPS=2 bench/server/scaling.sh
#
# Env: QS (quorvana-server; default build/release/server/app/quorvana-server of this repo),
#      QS_LOAD (qs_load; default next to it in build/release/bench/server), KS ("1 2 4 8"),
#      REPS (3), DURATION (8 s measured), WARMUP (2 s), ROOMS (1000), MEMBERS (4), WINDOW (4),
#      BATCH (1 event per message, as a match sends them), SERVER_FIRST_CPU (0: server K uses
#      cores SERVER_FIRST_CPU..+K-1), GEN_CPUS (default: the cores after the largest K's, up
#      to the last), GEN_THREADS (default: one client loop per generator core), RESULTS
#      (folder for the raw outputs; default a new one under the temporary folder).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
QS=${QS:-$ROOT/build/release/server/app/quorvana-server}
QS_LOAD=${QS_LOAD:-$ROOT/build/release/bench/server/qs_load}
KS=${KS:-"1 2 4 8"}
REPS=${REPS:-3}
DURATION=${DURATION:-8}
WARMUP=${WARMUP:-2}
ROOMS=${ROOMS:-1000}
MEMBERS=${MEMBERS:-4}
WINDOW=${WINDOW:-4}
BATCH=${BATCH:-1}
FIRST=${SERVER_FIRST_CPU:-0}
NCPU=$(nproc)
MAXK=0
for k in $KS; do [ "$k" -gt "$MAXK" ] && MAXK=$k; done
GEN_CPUS=${GEN_CPUS:-$((FIRST + MAXK))-$((NCPU - 1))}
count_cpus() {  # cores in a taskset list such as 8-14 or 1,3,5-7
  local n=0 part
  for part in ${1//,/ }; do
    if [[ $part == *-* ]]; then n=$((n + ${part#*-} - ${part%-*} + 1)); else n=$((n + 1)); fi
  done
  echo "$n"
}
GEN_THREADS=${GEN_THREADS:-$(count_cpus "$GEN_CPUS")}
[ -x "$QS" ] || { echo "no quorvana-server at $QS (set QS)"; exit 1; }
[ -x "$QS_LOAD" ] || { echo "no qs_load at $QS_LOAD (set QS_LOAD)"; exit 1; }
[ $((FIRST + MAXK)) -le "$NCPU" ] || { echo "K=$MAXK from core $FIRST does not fit $NCPU cores"; exit 1; }
RESULTS=${RESULTS:-$(mktemp -d "${TMPDIR:-/tmp}/qs-scaling-XXXXXX")}
mkdir -p "$RESULTS"
ROWS=$RESULTS/rows.tsv
: > "$ROWS"
ulimit -n "$(ulimit -Hn)" 2>/dev/null || true

# shellcheck source=server_run.sh
. "$HERE/server_run.sh"
WORK=""
end_run() {
  stop_server
  if [ -n "$WORK" ]; then rm -rf "$WORK"; WORK=""; fi
}
trap end_run EXIT

value() {  # value NAME FILE: the number after NAME= in a qs_load output
  grep -o "$1=[0-9.]*" "$2" | head -1 | cut -d= -f2
}

echo "# qs_load flat: $ROOMS rooms x $MEMBERS, window $WINDOW, $BATCH event(s) per message;" \
     "server cores from $FIRST, generator cores $GEN_CPUS ($GEN_THREADS loops); load at start: $(cut -d' ' -f1-3 /proc/loadavg)" \
  | tee "$RESULTS/meta.txt"
for rep in $(seq 1 "$REPS"); do
  for k in $KS; do
    scpus="$FIRST-$((FIRST + k - 1))"
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/qs-scaling-run-XXXXXX")
    head -c 32 /dev/urandom > "$WORK/token.key"
    chmod 600 "$WORK/token.key"
    mkdir "$WORK/data"
    log=$RESULTS/server-k$k-$rep.log
    # The per-sender message budget would stop a flat load: raised far out of its way.
    start_server "$log" env QUORVANA_MESSAGE_RATE=1000000 QUORVANA_MESSAGE_BURST=1000000 taskset -c "$scpus" "$QS" \
      --data "$WORK/data" --listen 127.0.0.1:0 --token-key-file "$WORK/token.key" --threads "$k" \
      --max-connections 1000000 --log-level info --guest-accounts-per-hour 100000000
    out=$RESULTS/load-k$k-$rep.txt
    load=$(cut -d' ' -f1 /proc/loadavg)
    echo "== rep $rep  K=$k  server cores $scpus  generator cores $GEN_CPUS  load $load"
    if timeout $((DURATION + WARMUP + 600)) taskset -c "$GEN_CPUS" "$QS_LOAD" --port "$PORT" --pid "$SPID" \
         --key-file "$WORK/token.key" --mode flat --rooms "$ROOMS" --members "$MEMBERS" --window "$WINDOW" \
         --batch "$BATCH" --threads "$GEN_THREADS" --duration "$DURATION" --warmup "$WARMUP" > "$out" 2>&1; then
      sed 's/^/   /' "$out"
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$k" "$rep" \
        "$(value delivered_per_s "$out")" "$(value p50 "$out")" "$(value p99 "$out")" \
        "$(value server_cpu_per_s "$out")" "$(value server_cpu_us_per_delivered "$out")" \
        "$(value generator_cpu_per_s "$out")" "$(value generator_busiest_thread_pct "$out")" \
        "$(value lost "$out")" "$(value order_errors "$out")" "$(value disconnects "$out")" "$load" >> "$ROWS"
    else
      echo "   (run failed)"; sed 's/^/   /' "$out"
    fi
    end_run
    sleep 1
  done
done

# median [min-max] of column $2 (scaled by $3) for K=$1
stat() {
  awk -F'\t' -v k="$1" -v c="$2" -v s="$3" -v d="$4" '$1 == k && $c != "" { print $c * s }' "$ROWS" | sort -g |
    awk -v d="$4" '{ v[NR] = $1 } END {
      if (NR == 0) { print "-"; exit }
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      f = "%." d "f"
      printf(f " [" f "-" f "]\n", m, v[1], v[NR]) }'
}
median() { stat "$@" | cut -d' ' -f1; }
sum() { awk -F'\t' -v k="$1" -v c="$2" '$1 == k { s += $c } END { print s + 0 }' "$ROWS"; }
{
  echo
  echo "| server | runs | delivered/s | x one core | p50 ms | p99 ms | server CPU % | server CPU us/delivered | generator CPU % | busiest generator loop % | lost/order/disc | load (1 min) |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
  base=""
  for k in $KS; do
    runs=$(awk -F'\t' -v k="$k" '$1 == k' "$ROWS" | wc -l)
    [ "$runs" -gt 0 ] || continue
    m=$(median "$k" 3 1 0)
    [ -n "$base" ] || base=$m
    ratio=$(awk -v a="$m" -v b="$base" 'BEGIN { printf("%.2f", b > 0 ? a / b : 0) }')
    loads=$(awk -F'\t' -v k="$k" '$1 == k { printf("%s%s", n++ ? ", " : "", $13) }' "$ROWS")
    echo "| q$k | $runs | $(stat "$k" 3 1 0) | $ratio | $(stat "$k" 4 0.001 1) | $(stat "$k" 5 0.001 1) | $(stat "$k" 6 100 0) | $(stat "$k" 7 1 2) | $(stat "$k" 8 100 0) | $(stat "$k" 9 1 0) | $(sum "$k" 10)/$(sum "$k" 11)/$(sum "$k" 12) | $loads |"
  done
  for k in $KS; do
    busiest=$(median "$k" 9 1 0)
    if [ "$busiest" != "-" ] && [ "$busiest" -ge 60 ]; then
      echo
      echo "q$k: the generator's busiest loop reached $busiest % (median): that figure may be bounded by the generator, not the server."
    fi
  done
} | tee "$RESULTS/summary.md"
echo "results: $RESULTS"
