#!/usr/bin/env bash
# Takes the README's picture of the Baltrix terminal: the terminal window on the simulated bench,
# under Xvfb with the openbox window manager, after "Id All" and a query.
# Usage: scripts/terminal-screenshot.sh [build-dir] [output.png]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
out="${2:-$here/docs/baltrix-terminal.png}"
mkdir -p "$(dirname "$out")"
display=":${OSVANTI_DISPLAY:-97}"

Xvfb "$display" -screen 0 800x700x24 -nolisten tcp &
xvfb=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" openbox 2>/dev/null &
wm=$!
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb OSVANTI_SCREENSHOT="$out" \
  "$build/tests/test_areas" --gtest_filter='ManualFormWindow.Screenshot'
echo "Wrote $out"
