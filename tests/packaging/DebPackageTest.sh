#!/usr/bin/env bash
# The Debian package of a build tree: CPack makes it, it holds both programs, the service unit
# and the documentation, its maintainer scripts run where systemd is absent, and the server
# it installs starts from the unpacked tree, answers and stops cleanly on SIGTERM.
# Usage: DebPackageTest.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvana-deb-XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# gzip keeps packing the (large) test build quick; the release package uses CPack's default.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/*.deb)
[ -f "$deb" ] || fail "no .deb made"

contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/quorvana ./usr/bin/quorvana-server ./usr/lib/systemd/system/quorvana-server.service \
            ./usr/share/doc/quorvana/operations.md ./usr/share/doc/quorvana/quorvana-server.default; do
  grep -q " $path\$" <<<"$contents" || fail "$path is not in the package"
done
dpkg-deb --field "$deb" Depends | grep -q fonts-dejavu-core || fail "the font package is not a dependency"

mkdir -p "$work/root" "$work/control"
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -e "$deb" "$work/control"
unit="$work/root/usr/lib/systemd/system/quorvana-server.service"
for line in DynamicUser=yes StateDirectory=quorvana-server Restart=on-failure NoNewPrivileges=yes ProtectSystem=strict \
            "ExecStart=/usr/bin/quorvana-server --data /var/lib/quorvana-server"; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done

# The maintainer scripts on a machine without systemd: nothing to do, and no failure.
empty_path="$work/no-systemd-bin"
mkdir -p "$empty_path"
for script in postinst prerm postrm; do
  PATH="$empty_path:/bin:/usr/bin" sh "$work/control/$script" configure >/dev/null 2>&1 || fail "$script failed without systemd"
done

# The installed server, run from the test root as the unit would (its own data folder).
server="$work/root/usr/bin/quorvana-server"
"$server" --version | grep -q '^quorvana-server ' || fail "--version"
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
kill -TERM "$server_pid"
code=0
wait "$server_pid" || code=$?
server_pid=""
[ "$code" -eq 0 ] || { cat "$log" >&2; fail "exit code $code after SIGTERM"; }
grep -q "event=stopped clean=true" "$log" || fail "no clean stop"
echo "package ok: $(basename "$deb")"
