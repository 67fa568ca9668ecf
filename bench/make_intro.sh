#!/usr/bin/env bash
# Wall time of make-intro from the prebuilt programs, against its targets:
#   a release without video (--no-video)                    <= 1.0 s
#   with intro.mp4, the content new each run                <= the video's own render + 1.0 s
#   with intro.mp4, the first run (an empty build folder)   <= the video's own render + 1.0 s
#   with intro.mp4, the content as the run before           <= 1.0 s (the video is kept)
# The video's own render is intro-render --video of the same INTRO.EXE in the
# format make-intro writes (upload), timed here too, in turns with the two
# cases it is the target of. Each case runs REPETITIONS times after a
# warm-up, into a temporary folder; a new content each run is a new title.
# What a first run after a restart adds (the video libraries read from disk)
# is outside these figures: the warm-up reads them.
#
#   bench/make_intro.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$(dirname "$here")/build}
runs=${2:-5}
make_intro=$build/bin/make-intro
render=$build/bin/intro-render
[[ -x $make_intro && -x $render ]] || { echo "make_intro: $make_intro or $render not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bin/make-intro-fixtures" photo "$work/photo.jpg" 640 400

# Microseconds of each run, one per line, sorted.
time_runs() {
  local start end
  for ((run = 0; run <= runs; ++run)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "make_intro: failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    ((run == 0)) || echo "$(((end - start) / 1000))"  # the first is the warm-up
  done | sort -n
}

# The cases named (functions), one run of each in turn per round, so that a
# change of the machine's load weighs on each alike; the first round is the
# warm-up. Microseconds of each run into $work/times.NAME, one per line.
time_in_turns() {
  local start end name
  for ((run = 0; run <= runs; ++run)); do
    for name in "$@"; do
      start=$(date +%s%N)
      "$name" >/dev/null 2>&1 || { echo "make_intro: failed: $name" >&2; exit 1; }
      end=$(date +%s%N)
      ((run == 0)) || echo "$(((end - start) / 1000))" >>"$work/times.$name"
    done
  done
}
times_of() { sort -n "$work/times.$1"; }

median() { awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e6 }'; }

report() {
  local name=$1 target=$2 seconds=$3
  awk -v name="$name" -v runs="$runs" -v target="$target" -v s="$seconds" 'BEGIN {
    printf "%-40s %d runs  median %6.3f s  target %6.3f s  %s\n", name, runs, s, target, s <= target ? "met" : "MISSED" }'
}

release() {  # release TITLE ARGS...
  local title=$1
  shift
  "$make_intro" --picture "$work/photo.jpg" --caption "bench" --title "$title" --out "$work/release" \
    --build-dir "$work/build" --no-web "$@"
}
new_title() { release "Bench $RANDOM$RANDOM" "$@"; }
# A new title into build and release folders that do not exist yet.
first_run() {
  rm -rf "$work/build" "$work/release"
  new_title "$@"
}

echo "make-intro from the prebuilt programs ($(nproc) processors, load $(cut -d' ' -f1 /proc/loadavg)):"
no_video=$(time_runs new_title --no-video | median)
report "release without video" 1.0 "$no_video"
own_render() { "$render" --content "$work/release/INTRO.EXE" --video "$work/own.mp4" --video-format upload; }
time_in_turns new_title own_render first_run
own=$(times_of own_render | median)
report "with intro.mp4, new content" "$(echo "$own + 1.0" | bc)" "$(times_of new_title | median)"
report "with intro.mp4, first run" "$(echo "$own + 1.0" | bc)" "$(times_of first_run | median)"
same=$(time_runs release "Bench Same" | median)
report "with intro.mp4, content unchanged" 1.0 "$same"
echo "  (the video's own render: $own s; load at the end $(cut -d' ' -f1 /proc/loadavg))"
