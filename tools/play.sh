#!/usr/bin/env bash
# Builds the release configuration and starts the game. Arguments go to quorvana.
# The folder and its settings are those of the package build in docs/operations.md, so going
# from one to the other rebuilds nothing. The build's own lines go to stderr: stdout is the
# game's alone (`tools/play.sh --headless` prints only its JSON lines). QUORVANA_JOBS sets the
# build's parallel jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVANA_BUILD:-build/release}
jobs=${QUORVANA_JOBS:-$(nproc)}
{
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANA_BUILD_TESTS=OFF -DQUORVANA_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target quorvana quorvana-server
} >&2
exec "$build/src/app/quorvana" "$@"
