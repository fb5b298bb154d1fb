#!/usr/bin/env bash
# Installs every Debian package Quorvana needs to build, test and run.
# Idempotent: packages already present are skipped, and apt-get update runs at most once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libbullet-dev zlib1g-dev
  libboost1.74-dev libboost-system1.74-dev
  libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev
  libsqlite3-dev sqlite3 libpq-dev postgresql
  libsodium-dev libcli11-dev
  fonts-dejavu-core
  xvfb xauth procps curl python3
  redis-server libhiredis-dev
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "setup: installing ${missing[*]} failed" >&2
  exit 1
fi
rm -f "$log"
