#!/usr/bin/env bash
# The sanitizer preset as docs/testing.md gives it: configures, builds and runs
# its tests (every one but the DOSBox ones) in build/sanitize, so that the
# preset keeps building with the compiler we have. A second run builds only
# what changed.
#   sanitize_build.sh SOURCE_DIR JOBS
set -uo pipefail
cd "$1" || exit 1
jobs=$2
log=build/sanitize.log
mkdir -p build
step() {
  if ! "$@" >>"$log" 2>&1; then
    echo "FAIL: $* (the end of $PWD/$log follows)" >&2
    tail -40 "$log" >&2
    exit 1
  fi
}
: >"$log"
step cmake --preset sanitize
step cmake --build --preset sanitize -j"$jobs"
step ctest --preset sanitize -j"$jobs"
grep -E "tests passed" "$log"
