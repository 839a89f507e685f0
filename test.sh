#!/usr/bin/env bash
# Set-up, build and run every test. Extra arguments go to ctest (for example -R Format).
# SANITIZE=1 ./test.sh builds with ASan and UBSan in build-sanitize/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${SANITIZE:-0}" = "1" ]; then
  build="$here/build-sanitize"; extra=(-DSANITIZE=ON)
  # The system libraries' own leaks are not the program's; every test and the programs they start inherit this.
  export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
else
  build="$here/build"; extra=()
fi
"$here/scripts/setup.sh" "$build" "${extra[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
