# Sourced by the GUI scripts: start_test_server QUORVANA_SERVER OUTDIR starts the server on a
# free loopback port with its data and log in OUTDIR, sets `port` and `server_pid`, stops it
# when the script exits, and returns once it answers.
start_test_server() {
  local program=$1 out=$2
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
  "$program" --data "$out/server" --listen "127.0.0.1:$port" --threads 2 >"$out/server.log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null && break
    sleep 0.1
  done
}
