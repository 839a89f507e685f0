#!/usr/bin/env bash
# Set-up, build and start Osvanti PV on the simulated bench. Without a display it runs the console
# front end through a full sequence. Extra arguments go to the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup.sh" "$here/build"
cmake --build "$here/build" --target osvanti-pv
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$here/build/osvanti-pv" "$@"
else
  exec "$here/build/osvanti-pv" --console --run FSeq --yes "$@"
fi
