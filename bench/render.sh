#!/usr/bin/env bash
# Wall time of intro-render over the whole timeline, against its targets:
#   audio only (no files but the run itself)            <= 0.1 s
#   every frame shown as a PNG (--frames all)           <= 1.0 s
#   the MP4 at 1280 x 800 (--video intro.mp4)           <= 3.0 s
# Each case runs REPETITIONS times after a warm-up, files written into a
# temporary directory; the times include starting and writing.
#
#   bench/render.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$(dirname "$here")/build}
runs=${2:-5}
render=$build/bin/intro-render
[[ -x $render ]] || { echo "render: $render not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Microseconds of each run, one per line, sorted; the case's files are
# removed before every run.
time_runs() {
  local start end
  for ((i = 0; i <= runs; ++i)); do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ((i == 0)) || echo $(((end - start) / 1000))  # the first is the warm-up
  done | sort -n
}

report() {
  local name=$1 target=$2
  shift 2
  time_runs "$@" | awk -v name="$name" -v runs="$runs" -v target="$target" '
    { t[NR] = $1 }
    END {
      median = t[int((NR + 1) / 2)] / 1e6
      printf "%-22s %d runs  median %6.3f s  min %6.3f s  max %6.3f s  target %.1f s  %s\n",
             name, runs, median, t[1] / 1e6, t[NR] / 1e6, target, median <= target ? "met" : "MISSED"
    }'
}

echo "intro-render, the whole timeline ($(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg)):"
report "audio only" 0.1 "$render"
report "all frames as PNG" 1.0 "$render" --out "$work/out" --frames all
report "MP4 1280 x 800" 3.0 "$render" --video "$work/out/intro.mp4"
