#!/usr/bin/env bash
# Builds the game for browsers (WebAssembly, Debian's emscripten, offline) into build/web and
# lays out the folder quorvana-server serves at /play: content-hashed file names, gzip copies,
# the page, its manifest and service worker. Usage: tools/web-build.sh [BUILD_DIR]
# (QUORVANA_JOBS sets the build's jobs; default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/web}"
jobs="${QUORVANA_JOBS:-$(nproc)}"
# Debian's emscripten finds its JavaScript tools (acorn) among Debian's node modules.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
# The system libraries emscripten builds on first use go to its cache; a user who cannot write
# the system's cache gets a copy in the build folder.
if [ -z "${EM_CACHE:-}" ] && [ ! -w /usr/share/emscripten/cache ]; then
  export EM_CACHE="$build/em-cache"
  [ -d "$EM_CACHE" ] || { mkdir -p "$EM_CACHE" && cp -r /usr/share/emscripten/cache/. "$EM_CACHE"/; }
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANA_BUILD_TESTS=OFF -DQUORVANA_BUILD_BENCH=OFF >&2
fi
cmake --build "$build" -j "$jobs" --target quorvana_web >&2
"$root/tools/web-package.sh" "$build" "$build/play"
echo "$build/play"
