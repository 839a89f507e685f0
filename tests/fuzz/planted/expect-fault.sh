#!/bin/sh
# Usage: expect-fault.sh PATTERN COMMAND...: passes when COMMAND fails and its output names PATTERN.
pattern="$1"
shift
output="$("$@" 2>&1)"
status=$?
printf '%s\n' "$output"
if [ "$status" -eq 0 ]; then
  echo "expected a failure naming \"$pattern\"; the command passed" >&2
  exit 1
fi
printf '%s\n' "$output" | grep -q -- "$pattern" || { echo "the failure does not name \"$pattern\"" >&2; exit 1; }
