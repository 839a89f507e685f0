#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer and runs it.
# Usage: scripts/fuzz.sh TARGET [SECONDS [LIBFUZZER-OPTIONS...]]
#   TARGET: a tests/fuzz/TARGETFuzz.cpp; SECONDS: default 600; further options go to libFuzzer (on a
#   machine too busy to keep a 1 s limit per input: -fork=1 -ignore_timeouts=1 -ignore_crashes=0
#   -ignore_ooms=0 runs on past time-outs, which are then re-run one by one).
# The build lives in build-fuzz/. The run starts from tests/fuzz/corpus/TARGET/ and writes the inputs it
# finds new coverage with to build-fuzz/corpus/TARGET/; when it ends, those that add coverage to the
# corpus in the tree are merged into it (libFuzzer's -merge=1), so the tree keeps a minimised corpus
# to commit. An input that crashes, leaks, takes over 1 s or over 512 MB is written to
# tests/fuzz/corpus/TARGET/ as crash-*, leak-*, timeout-* or oom-*, where the replay test picks it up.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:-}"
seconds="${2:-600}"
shift $(( $# < 2 ? $# : 2 ))
if [ -z "$target" ] || [ ! -f "$here/tests/fuzz/${target}Fuzz.cpp" ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS]; targets:" >&2
  (cd "$here/tests/fuzz" && ls ./*Fuzz.cpp | sed -e 's|^\./||' -e 's|Fuzz\.cpp$||' -e 's|^|  |') >&2
  exit 2
fi

# Debian's clang 14 with its libFuzzer and sanitizer runtimes, beside what the ordinary build needs.
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

build="$here/build-fuzz"
CC=clang CXX=clang++ "$here/scripts/setup.sh" "$build" -DOSVANTI_FUZZ=ON -DOSVANTI_BUILD_TESTS=OFF \
  -DOSVANTI_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS_FUZZ="-O1 -gline-tables-only" \
  -DCMAKE_C_FLAGS_FUZZ="-O1 -gline-tables-only"
cmake --build "$build" --target "fuzz_$target"

seeds="$here/tests/fuzz/corpus/$target"
found="$build/corpus/$target"
mkdir -p "$seeds" "$found"
export QT_QPA_PLATFORM=offscreen
# Qt's and the system libraries' own leaks are not the program's.
export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# AddressSanitizer holds 256 MB of freed memory back to catch its use; at thousands of inputs a second
# that alone passes 512 MB, so the limit would measure the sanitizer instead of the program. A smaller
# quarantine still catches a use just after the free.
# The stack depot keeps every allocation's stack; with thirty frames each it outgrows the memory limit on
# the targets that run hundreds of thousands of inputs (StandardsCsv, Record), a false out-of-memory.
# Eight frames still name the reader that allocated.
export ASAN_OPTIONS="quarantine_size_mb=64:malloc_context_size=8${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# The RPC library's own leak (tests/lsan.supp) is known by a frame inside it, which only the slow
# unwinder finds.
if [ "$target" = "Vxi11Replies" ]; then ASAN_OPTIONS="$ASAN_OPTIONS:fast_unwind_on_malloc=0"; fi
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Inputs up to each reader's own bound on what it reads, or 64 KiB where the bound is larger (the
# corpus holds an input at such a bound); the settings' values and the command line have none.
case "$target" in
  Settings|CommandLine) max_len=4096 ;;
  *) max_len=65536 ;;
esac
# The library back end makes its first call in a thread of its own, one per input here; LeakSanitizer's
# check between inputs crashes now and then on such a thread as it ends (an empty "crash-" input that
# replays clean). Leaks are still found when the corpus is replayed under the sanitizers.
leaks=()
if [ "$target" = "LibraryReplies" ]; then leaks=(-detect_leaks=0); fi
# A target whose input has a grammar may have a dictionary of its words.
dictionary=()
if [ -f "$here/tests/fuzz/$target.dict" ]; then dictionary=(-dict="$here/tests/fuzz/$target.dict"); fi
cd "$build"
fuzzer="$build/tests/fuzz/fuzz_$target"
status=0
"$fuzzer" -rss_limit_mb=512 -timeout=1 -max_len="$max_len" -max_total_time="$seconds" \
  -artifact_prefix="$seeds/" -print_final_stats=1 "${leaks[@]}" "${dictionary[@]}" "$@" "$found" "$seeds" || status=$?
# What the run found that the tree's corpus does not already cover.
"$fuzzer" -merge=1 -rss_limit_mb=512 -timeout=5 -max_len="$max_len" "$seeds" "$found" 2>"$build/merge-$target.log" \
  || { echo "merging into $seeds failed; see $build/merge-$target.log" >&2; [ "$status" -ne 0 ] || status=1; }
grep -h "MERGE-OUTER: .* new files" "$build/merge-$target.log" >&2 || true
exit "$status"
