#!/usr/bin/env bash
# Conventional memory of INTRO.EXE, measured from the build: mzpack's
# breakdown of the load image, the zero-filled data and what the intro places
# at run time (in the heap when there is one, else behind its data), and the
# two figures against the 490 KB a DOS shell without an XMS driver leaves
# (FreeDOS: 496 KB free). With extended memory (any host with a heap) the
# intro needs what its header asks of DOS; without it, that plus the buffers.
#
# usage: bench/dos/memory.sh [BUILD_DIR]
set -euo pipefail

build=${1:-build}
dos=$build/dos
for f in "$build/bin/mzpack" "$dos/runtime.bin" "$dos/intro.bin" "$dos/intro.elf"; do
  [ -e "$f" ] || { echo "memory.sh: $f missing: build first (cmake --build $build)" >&2; exit 1; }
done
report=$("$build/bin/mzpack" memory "$dos/runtime.bin" "$dos/intro.bin" "$dos/intro.elf" INTRO.EXE)
echo "$report"
target_kb=490
asked=$(echo "$report" | awk -F'  +' '/= asked of DOS/ {gsub(",", "", $3); print $3}')
without=$(echo "$report" | awk -F'  +' '/= needed without extended memory/ {gsub(",", "", $3); print $3}')
# The content read from the file comes on top without extended memory (the
# frame buffers then share the song's place).
echo
awk -v a="$asked" -v w="$without" -v t="$target_kb" 'BEGIN {
  printf "with extended memory:    %6.1f KB (target <= %d KB): %s\n", a / 1024, t, a <= t * 1024 ? "met" : "MISSED"
  printf "without extended memory: %6.1f KB besides the content\n", w / 1024 }'
