#!/usr/bin/env bash
# Set-up, build and start Osvanti PV on the simulated bench. Without a display it runs the console
# front end through a full sequence. Extra arguments go to the program.
# The set-up and the build say nothing unless they fail: their output goes to build/build.log, and on a
# failure its last lines are shown.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
log="$here/build/build.log"
mkdir -p "$here/build"
if ! { "$here/scripts/setup.sh" "$here/build" && cmake --build "$here/build" --target osvanti-pv; } >"$log" 2>&1; then
  echo "run.sh: the build failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
fi
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$here/build/osvanti-pv" "$@"
else
  exec "$here/build/osvanti-pv" --console --run FSeq --yes "$@"
fi
