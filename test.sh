#!/usr/bin/env bash
# Set-up, build and run every test. Extra arguments go to ctest (for example -R Format).
# SANITIZE=1 ./test.sh builds everything with ASan and UBSan in build-sanitize/ and runs every test.
# SANITIZE=replays ./test.sh builds only the fuzz replayers with ASan and UBSan, in build-replays/, and
# replays every fuzz corpus under them (what CI runs after the ordinary tests).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
targets=()
case "${SANITIZE:-0}" in
  1)
    build="$here/build-sanitize"; extra=(-DSANITIZE=ON) ;;
  replays)
    # -O1 and line tables only: the layers compile in about half the time of the ordinary build, and the
    # reports still name file and line.
    build="$here/build-replays"
    extra=(-DSANITIZE=ON -DOSVANTI_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Replay
           "-DCMAKE_CXX_FLAGS_REPLAY=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_REPLAY=-O1 -g1 -DNDEBUG")
    targets=(--target fuzz_replay fuzz_planted)
    set -- -R '^fuzz_' "$@" ;;
  *)
    build="$here/build"; extra=() ;;
esac
if [ "${SANITIZE:-0}" != "0" ]; then
  # The system libraries' own leaks are not the program's; every test and the programs they start inherit this.
  export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
"$here/scripts/setup.sh" "$build" "${extra[@]}"
cmake --build "$build" "${targets[@]}"
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
