#!/usr/bin/env bash
# Installs every Debian package Quorvana needs to build, test and run.
# Idempotent: packages already present are skipped, and apt-get update runs at most once.
# With --ci it also installs lintian, which the packaging test runs when it is there (128
# packages on a bare Debian 12, a perl-base upgrade among them: not for someone who only plays).
#
# It starts and enables no service. The tests start PostgreSQL and Redis of their own from
# the server programs, so only those are installed: postgresql-15 (its programs; the package's
# own cluster, which Debian makes on a first install, is dropped again) and redis-tools (the
# Redis program, without the redis-server service). While apt runs, a policy-rc.d forbids
# every service start, the way Debian's images build.
# Last it installs the browser tests' npm packages as tests/web/package-lock.json pins them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libbullet-dev zlib1g-dev libpng-dev
  libboost1.74-dev libboost-system1.74-dev
  libcurl4-openssl-dev libssl-dev openssl nlohmann-json3-dev
  libsqlite3-dev sqlite3 libpq-dev postgresql-15
  libsodium-dev libcli11-dev
  fonts-dejavu-core
  xvfb xauth procps curl python3
  redis-tools libhiredis-dev
  help2man
  clang libclang-rt-14-dev
  emscripten chromium
)
# The browser build's tests drive Chromium with npm packages (tests/web/package-lock.json).
command -v npm >/dev/null 2>&1 || packages+=(npm)
[ "${1:-}" = --ci ] && packages+=(lintian)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# The browser tests' npm packages, exactly as the lock file pins them, without any browser
# download (the tests use the system's Chromium). Again only when the lock file changed.
npm_packages() {
  local folder stamp
  folder="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
  stamp="$folder/node_modules/.package-lock.json"
  [ -f "$stamp" ] && [ "$stamp" -nt "$folder/package-lock.json" ] && return 0
  (cd "$folder" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    { echo "setup: npm ci in tests/web failed" >&2; exit 1; }
}
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
log=$(mktemp)
policy=/usr/sbin/policy-rc.d
own_policy=""
had_cluster=""
[ -e /etc/postgresql/15/main ] && had_cluster=yes
finish() {
  if [ -n "$own_policy" ]; then "${sudo[@]}" rm -f "$policy"; fi
  rm -f "$log"
}
trap finish EXIT
if [ ! -e "$policy" ]; then
  # 101: "action forbidden" for every service the packages would start.
  printf '#!/bin/sh\nexit 101\n' | "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod 755 "$policy"
  own_policy=yes
fi
if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "setup: installing ${missing[*]} failed" >&2
  exit 1
fi
# The cluster postgresql-15 made on its first install would start with the machine: drop it
# (it was never started and holds nothing). A cluster that was there before stays.
if [ -z "$had_cluster" ] && [ -e /etc/postgresql/15/main ] && command -v pg_dropcluster >/dev/null 2>&1; then
  "${sudo[@]}" pg_dropcluster 15 main >>"$log" 2>&1 || { cat "$log" >&2; echo "setup: pg_dropcluster 15 main failed" >&2; exit 1; }
fi
npm_packages
