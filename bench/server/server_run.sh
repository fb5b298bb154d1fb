# Sourced by the bench scripts: one quorvana-server at a time, started in the background on a
# loopback port it picks itself and stopped by its pid.
#
#   start_server LOG COMMAND...   runs COMMAND (the server with its arguments, --listen
#                                 127.0.0.1:0 and --log-level info among them; env/taskset in
#                                 front are fine, they exec it), its output in LOG; sets SPID
#                                 and PORT once its "listening" line shows. A server that is
#                                 not listening within 30 s ends the script with its log.
#   stop_server                   SIGTERM, SIGKILL after 10 s; clears SPID.
SPID=""
PORT=""

start_server() {
  local log=$1
  shift
  "$@" > "$log" 2>&1 &
  SPID=$!
  PORT=""
  for _ in $(seq 1 300); do
    PORT=$(sed -n 's/.*event=listening address=127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" 2>/dev/null | head -1)
    [ -n "$PORT" ] && return 0
    kill -0 "$SPID" 2>/dev/null || break
    sleep 0.1
  done
  echo "the server did not start:"
  cat "$log"
  exit 1
}

stop_server() {
  [ -n "$SPID" ] || return 0
  kill -TERM "$SPID" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$SPID" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$SPID" 2>/dev/null || true
  wait "$SPID" 2>/dev/null || true
  SPID=""
}
