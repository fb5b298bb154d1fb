#!/usr/bin/env bash
# Builds the fuzz targets of the server's inputs (tests/fuzz: clang's libFuzzer with ASan and
# UBSan, from the few sources they read with) and runs each for a bounded time, starting from
# its seed corpus in tests/fuzz/corpus/<target>. What a run finds new stays in the build folder;
# a crash keeps its input there and fails the script.
#   QUORVANA_FUZZ_SECONDS  seconds per target (default 20)
#   QUORVANA_FUZZ_BUILD    build folder (default build/fuzz)
#   tools/fuzz.sh [target...]  only these targets (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVANA_FUZZ_BUILD:-build/fuzz}
seconds=${QUORVANA_FUZZ_SECONDS:-20}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_http_json fuzz_rooms_wire fuzz_chat_wire fuzz_ws_frames fuzz_receipts fuzz_sim_scenario)
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${QUORVANA_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"
root=$(pwd)
for target in "${targets[@]}"; do
  found="$build/found/$target"
  mkdir -p "$found"
  echo "fuzz: $target for ${seconds}s"
  # New inputs go to the first folder; the repository's seeds are only read.
  if ! (cd "$build" && "./$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
          -print_final_stats=1 -artifact_prefix="found/$target-" "found/$target" "$root/tests/fuzz/corpus/$target" \
          >"found/$target.log" 2>&1); then
    tail -40 "$build/found/$target.log" >&2
    echo "fuzz: $target failed; the input is in $build/found/$target-*" >&2
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^Done" "$build/found/$target.log" | tr '\n' ' '
  echo
done
