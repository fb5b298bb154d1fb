#!/usr/bin/env bash
# The Debian packages of a build tree: CPack makes quorvana and quorvana-server, each holds its
# programs, manual page, copyright and changelog; the server's needs no window, sound or X11
# library; the version sorts after the previous commit's; lintian finds no error or warning
# and systemd-analyze accepts the unit (each when installed); the maintainer scripts do what
# Debian's helpers would and never start the service on a new install; and the installed
# server starts from the unpacked tree, answers, logs SIGHUP and stops cleanly on SIGTERM.
# Usage: DebPackageTest.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvana-deb-XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# gzip keeps packing the (large) test build quick; the release packages use CPack's default.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
game=$(ls "$work"/out/quorvana_*.deb) server_deb=$(ls "$work"/out/quorvana-server_*.deb)
[ -f "$game" ] && [ -f "$server_deb" ] || fail "not both packages made: $(ls "$work/out")"

holds() {  # holds DEB PATH...
  local deb=$1; shift
  local contents; contents=$(dpkg-deb --contents "$deb")
  for path in "$@"; do grep -q " $path\$" <<<"$contents" || fail "$path is not in $(basename "$deb")"; done
}
holds "$game" ./usr/games/quorvana ./usr/share/man/man6/quorvana.6.gz ./usr/share/doc/quorvana/copyright \
  ./usr/share/doc/quorvana/changelog.gz ./usr/share/doc/quorvana/README.md
holds "$server_deb" ./usr/bin/quorvana-server ./usr/lib/systemd/system/quorvana-server.service \
  ./usr/lib/sysusers.d/quorvana-server.conf ./usr/share/man/man1/quorvana-server.1.gz \
  ./usr/share/doc/quorvana-server/copyright ./usr/share/doc/quorvana-server/changelog.gz \
  ./usr/share/doc/quorvana-server/operations.md ./usr/share/doc/quorvana-server/quorvana-server.default
# The browser build, when this tree has one (tests/web builds it first), served at /play/.
if [ -f "$build/web/play/index.html" ]; then
  holds "$server_deb" ./usr/share/quorvana-server/play/index.html ./usr/share/quorvana-server/play/sw.js \
    ./usr/share/quorvana-server/play/manifest.webmanifest
  grep -Eq ' ./usr/share/quorvana-server/play/quorvana\.[0-9a-f]{12}\.wasm$' <<<"$(dpkg-deb --contents "$server_deb")" ||
    fail "the browser build's wasm is not in the server's package"
fi
dpkg-deb --contents "$game" | grep -q quorvana-server && fail "the game's package holds the server"
dpkg-deb --field "$game" Depends | grep -q fonts-dejavu-core || fail "the font package is not a dependency of the game"
depends=$(dpkg-deb --field "$server_deb" Depends)
grep -Eiq 'sdl|x11|libx|asound|pulse|libgl|mixer' <<<"$depends" && fail "the server depends on a desktop library: $depends"
[ "$(dpkg-deb --field "$game" Section)" = games ] || fail "the game's section is not games"

# The version: VERSION's number and the commit count, after the previous commit's.
version=$(dpkg-deb --field "$server_deb" Version)
base=$(head -1 "$source/VERSION")
[[ $version == "$base".* ]] || fail "version $version does not start with VERSION's $base"
count=${version##*.}
if [ "$count" -gt 0 ]; then
  dpkg --compare-versions "$version" gt "$base.$((count - 1))" || fail "$version does not sort after $base.$((count - 1))"
fi
[ "$(dpkg-deb --field "$game" Version)" = "$version" ] || fail "the two packages have different versions"

if command -v lintian >/dev/null 2>&1; then
  # Errors and warnings fail; the informational tags (hardening flags, spellings the game's
  # texts keep on purpose) do not.
  lintian --fail-on error,warning --tag-display-limit 0 "$game" "$server_deb" >"$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log" >&2; fail "lintian"; }
  echo "lintian: clean"
else
  echo "lintian: not installed, skipped"
fi

mkdir -p "$work/root" "$work/control"
dpkg-deb -x "$game" "$work/root"
dpkg-deb -x "$server_deb" "$work/root"
dpkg-deb -e "$server_deb" "$work/control"
unit="$work/root/usr/lib/systemd/system/quorvana-server.service"
for line in User=quorvana-server StateDirectory=quorvana-server Restart=on-failure RestartPreventExitStatus=2 \
            NoNewPrivileges=yes ProtectSystem=strict "ExecStart=/usr/bin/quorvana-server --data /var/lib/quorvana-server" \
            "ExecReload=/bin/kill -HUP \$MAINPID"; do
  grep -qx -- "$line" "$unit" || fail "the unit lacks $line"
done
if command -v systemd-analyze >/dev/null 2>&1; then
  # The unit as it is, except that it starts the unpacked program (verify wants it to exist).
  mkdir -p "$work/units"
  sed "s|^ExecStart=/usr/bin/|ExecStart=$work/root/usr/bin/|" "$unit" >"$work/units/quorvana-server.service"
  systemd-analyze verify --man=no "$work/units/quorvana-server.service" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log" >&2; fail "systemd-analyze verify"; }
  echo "systemd-analyze verify: clean"
fi

# Installed without a package under another prefix, the unit starts that prefix's program.
cmake --install "$build" --prefix "$work/prefix" --component server >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install"; }
grep -qx "ExecStart=$work/prefix/bin/quorvana-server --data /var/lib/quorvana-server" \
  "$work/prefix/lib/systemd/system/quorvana-server.service" || fail "the unit of --prefix $work/prefix does not start its program"
[ -x "$work/prefix/bin/quorvana-server" ] || fail "--prefix installed no server"

# The maintainer scripts with the system's tools stubbed, as on a machine without systemd: a
# new install makes the user and starts nothing; a removal masks the unit, a purge forgets it.
stubs="$work/stubs" calls="$work/calls"
mkdir -p "$stubs"
for tool in adduser deb-systemd-helper deb-systemd-invoke systemctl; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\n' "$tool" "$calls" >"$stubs/$tool"
done
printf '#!/bin/sh\nexit 2\n' >"$stubs/getent"  # no such user yet
chmod +x "$stubs"/*
run_script() { PATH="$stubs:/bin:/usr/bin" sh "$work/control/$1" "${@:2}" >/dev/null 2>&1 || fail "$* failed"; }
: >"$calls"
run_script postinst configure
grep -q '^adduser --system --group .*quorvana-server$' "$calls" || fail "postinst made no system user: $(cat "$calls")"
grep -q 'deb-systemd-invoke' "$calls" && fail "a new install started the service: $(cat "$calls")"
grep -q 'enable' "$calls" && fail "a new install enabled the service: $(cat "$calls")"
: >"$calls"
run_script prerm remove
run_script postrm remove
grep -q '^deb-systemd-helper mask quorvana-server.service$' "$calls" || fail "postrm remove did not mask the unit"
run_script postrm purge
grep -q '^deb-systemd-helper purge quorvana-server.service$' "$calls" || fail "postrm purge did not forget the unit"

# The installed programs, run from the test root as the unit would (their own data folder).
"$work/root/usr/games/quorvana" --version | grep -q "^quorvana $version " || fail "the game's --version is not $version"
server="$work/root/usr/bin/quorvana-server"
"$server" --version | grep -q "^quorvana-server $version " || fail "the server's --version is not $version"
log="$work/server.log"
"$server" --data "$work/state" --listen 127.0.0.1:0 2>"$log" &
server_pid=$!
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/.*event=listening address=127.0.0.1:\([0-9]*\).*/\1/p' "$log" | head -1)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$log" >&2; fail "the installed server did not start"; }
  sleep 0.1
done
[ -n "$port" ] || fail "no listening line"
curl -fsS --max-time 5 "http://127.0.0.1:$port/healthz" | grep -q '"ok"' || fail "healthz did not answer"
if [ -f "$build/web/play/index.html" ]; then  # the installed browser build is its default /play/
  curl -fsS --max-time 5 "http://127.0.0.1:$port/play/" | grep -q '<title>Quorvana</title>' || fail "/play/ did not answer the page"
fi
kill -HUP "$server_pid"
for _ in $(seq 1 50); do grep -q "signal=SIGHUP action=ignored" "$log" && break; sleep 0.1; done
grep -q "signal=SIGHUP action=ignored" "$log" || fail "SIGHUP without TLS was not logged"
kill -TERM "$server_pid"
code=0
wait "$server_pid" || code=$?
server_pid=""
[ "$code" -eq 0 ] || { cat "$log" >&2; fail "exit code $code after SIGTERM"; }
grep -q "event=stopped clean=true" "$log" || fail "no clean stop"
echo "packages ok: $(basename "$game") $(basename "$server_deb")"
