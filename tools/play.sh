#!/usr/bin/env bash
# Builds the release configuration and starts the game. Arguments go to quorvana.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVANA_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANA_BUILD_TESTS=OFF -DQUORVANA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quorvana quorvana-server
exec "$build/src/app/quorvana" "$@"
