#!/usr/bin/env bash
# Runs the window smoke program on a virtual X display and keeps its screenshot beside the
# test's working folder for a look afterwards.
set -euo pipefail
program=$1
shot=${2:-gui_smoke.png}
export SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 720x1280x24" "$program" "$shot" 3
