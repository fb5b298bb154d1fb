#!/usr/bin/env bash
# Headless speed of whole four-computer matches: `quorvana sim --batch N --variant V` for each
# variant, pinned to one core, RUNS runs each, then a markdown table of matches/s per run and
# the machine load before and after. When the build offers `sim --batch --core` (the rules
# core alone, no engine), that path is measured too.
#
#   bench/sim/sim_batch.sh                       # 900 matches per variant, 3 runs, core 0
#   CPU=7 MATCHES=2000 RUNS=5 bench/sim/sim_batch.sh
#
# Env: QUORVANA (the program; default build/release/src/app/quorvana of this repo), CPU (the
#      core to pin to; 0), MATCHES (matches per variant and run; 900: seeds 1-900 hold none of
#      the Master matches that never ended before the double-joint mend), RUNS (3), SEED (the
#      first match's seed; 1), VARIANTS ("Classic Master Quick Arrow"), CORE_MATCHES (matches per
#      run of the --core path; 20000), TIMEOUT (seconds a run may take; 120).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
QUORVANA=${QUORVANA:-$ROOT/build/release/src/app/quorvana}
CPU=${CPU:-0}
MATCHES=${MATCHES:-900}
RUNS=${RUNS:-3}
SEED=${SEED:-1}
VARIANTS=${VARIANTS:-"Classic Master Quick Arrow"}
CORE_MATCHES=${CORE_MATCHES:-20000}
TIMEOUT=${TIMEOUT:-120}

[ -x "$QUORVANA" ] || { echo "sim_batch: no program at $QUORVANA (build the release configuration first)" >&2; exit 1; }

# The `--core` path exists when `sim --help` names it.
paths=("engine")
if "$QUORVANA" sim --help 2>/dev/null | grep -q -- "--core"; then paths+=("core"); fi

# One run: prints matches/s (or the reason there is none).
run_once() {  # path variant
  local path=$1 variant=$2 n=$MATCHES extra=() line rc=0
  if [ "$path" = core ]; then n=$CORE_MATCHES; extra=(--core); fi
  line=$(timeout "$TIMEOUT" taskset -c "$CPU" "$QUORVANA" sim --batch "$n" --variant "$variant" --seed "$SEED" "${extra[@]}") || rc=$?
  if [ -z "$line" ]; then echo "failed (exit $rc)"; return; fi
  local rate
  rate=$(sed -n 's/.*"matchesPerSecond":\([0-9.]*\).*/\1/p' <<<"$line")
  if [ "$rc" -ne 0 ]; then echo "$rate (exit $rc)"; else echo "$rate"; fi
}

load_before=$(uptime | sed 's/.*load average: //')
header="| path | variant | matches |"
rule="|---|---|---|"
for ((r = 1; r <= RUNS; r++)); do header+=" run $r |"; rule+="---|"; done
rows=()
for path in "${paths[@]}"; do
  for variant in $VARIANTS; do
    n=$MATCHES
    [ "$path" = core ] && n=$CORE_MATCHES
    row="| $path | $variant | $n |"
    for ((r = 1; r <= RUNS; r++)); do row+=" $(run_once "$path" "$variant") |"; done
    rows+=("$row")
  done
done
load_after=$(uptime | sed 's/.*load average: //')

echo "matches/s on core $CPU, seeds $SEED..$((SEED + MATCHES - 1)) ($(basename "$QUORVANA"), $(nproc) cores)"
echo "load average before: $load_before; after: $load_after"
echo
echo "$header"
echo "$rule"
printf '%s\n' "${rows[@]}"
