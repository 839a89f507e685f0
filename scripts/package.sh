#!/usr/bin/env bash
# Builds the Debian package osvanti-pv_<version>_<arch>.deb in build-package/ (a build of the program
# without the tests, then cpack -G DEB) and prints its path. Extra arguments go to cpack.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$here/build-package"
"$here/scripts/setup.sh" "$build" -DOSVANTI_BUILD_TESTS=OFF -DOSVANTI_BENCHMARKS=OFF
cmake --build "$build"
cd "$build"
rm -f osvanti-pv_*.deb
cpack -G DEB "$@"
ls "$build"/osvanti-pv_*.deb
