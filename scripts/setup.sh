#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures the build tree.
# Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
shift || true

packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
          libcups2-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth ccache
          openbox xdotool x11-utils
          cups-daemon cups-client poppler-utils fonts-liberation
          python3 libqt6sql6-sqlite libqt6sql6-psql postgresql qt6-charts-dev
          dpkg-dev fakeroot file help2man desktop-file-utils appstream lintian
          libtirpc-dev rpcsvc-proto rpcbind python3-pyvisa python3-pyvisa-py
          at-spi2-core python3-pyatspi dbus)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
fi
