#!/usr/bin/env bash
# Builds the sanitizer configuration and runs every test. Extra arguments go to ctest
# (for example: tools/test.sh -R board). QUORVANA_JOBS sets the parallel build jobs and tests
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVANA_TEST_BUILD:-build/asan}
jobs=${QUORVANA_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=asan -DQUORVANA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs" "$@")
# A whole run also fuzzes the server's inputs, each target for a bounded time
# (QUORVANA_FUZZ_SECONDS, 20 by default; 0 skips them).
if [ $# -eq 0 ] && [ "${QUORVANA_FUZZ_SECONDS:-20}" != 0 ]; then
  QUORVANA_FUZZ_JOBS=$jobs tools/fuzz.sh
fi
