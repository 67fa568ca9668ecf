#!/usr/bin/env bash
# Frame rate of the intro in DOSBox over a ladder of fixed cycle settings:
# FRAMERAT.EXE (the intro's frame loop with a frame counter) runs the whole
# timeline once per setting and core, headless, with the card, all runs in
# parallel (emulated time is what counts, so a busy host does not change the
# figures). Prints frames shown per retrace elapsed for each phase and the
# lowest setting at which every phase holds one frame per retrace (>= 0.99),
# then the foreground cycles of each frame step and of each phase's whole
# frame as timed at one setting of the ladder (-s, default 10000). -o DIR
# keeps every run's output (DIR/CORE-CYCLES/OUT.TXT, with the ticks at which
# frames were shown late).
#
# Other content than ours: -p DIR, either make-intro's build folder (its
# tree/ is configured with the release's content: FRAMERAT.EXE is built
# there) or a folder holding any of background.bin, glyphs.hsi, caption.txt
# (FRAMERAT.EXE is built with them in a tree of its own, DIR/framerate-tree).
#
# -e INTRO.EXE measures a release as it is: the content block behind the
# release's program goes behind framerate-program.exe (FRAMERAT.EXE with no
# content of its own, from BIN_DIR), which reads it as INTRO.EXE does.
#
# -x runs DOSBox with no extended memory at all (1 MB, no XMS): the decoded
# picture's copies then have room only in conventional memory.
#
# usage: bench/dos/framerate.sh [BIN_DIR] [-p DIR | -e INTRO.EXE] [-x] [-c "3000 5000 ..."] [-k "normal dynamic"] [-s CYCLES] [-o DIR]
set -euo pipefail

bin=build/bin
cycles="3000 5000 7500 10000 12500 15000 20000 30000"
cores="normal dynamic"
steps_at=10000
keep=""
content=""
release=""
xms=true
memsize=16
while [ $# -gt 0 ]; do
  case "$1" in
    -c) cycles=$2; shift 2 ;;
    -k) cores=$2; shift 2 ;;
    -s) steps_at=$2; shift 2 ;;
    -o) keep=$2; shift 2 ;;
    -p) content=$2; shift 2 ;;
    -e) release=$2; shift 2 ;;
    -x) xms=false; memsize=1; shift ;;
    -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
    *) bin=$1; shift ;;
  esac
done
cycles=$(printf '%s\n' $cycles "$steps_at" | sort -n -u | tr '\n' ' ')
cycles=${cycles% }

# FRAMERAT.EXE of other content: built, not taken from BIN_DIR.
if [ -n "$content" ]; then
  [ -d "$content" ] || { echo "framerate: -p $content: not a folder" >&2; exit 1; }
  content=$(cd "$content" && pwd)
  if [ -f "$content/tree/CMakeCache.txt" ]; then
    tree=$content/tree
  else
    source_dir=$(cd "$(dirname "$0")/../.." && pwd)
    tree=$content/framerate-tree
    settings=()
    for piece in background.bin:BACKGROUND_PICTURE glyphs.hsi:GLYPH_SHEET caption.txt:CAPTION_TEXT; do
      [ -f "$content/${piece%%:*}" ] && settings+=("-D${piece#*:}=$content/${piece%%:*}")
    done
    [ ${#settings[@]} -gt 0 ] || { echo "framerate: -p $content: none of background.bin, glyphs.hsi, caption.txt" >&2; exit 1; }
    cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=Release "${settings[@]}" >"$content/framerate-build.log" 2>&1 ||
      { echo "framerate: configuring $tree failed; see $content/framerate-build.log" >&2; exit 1; }
  fi
  cmake --build "$tree" -j5 --target framerat_exe >>"$content/framerate-build.log" 2>&1 ||
    { echo "framerate: building FRAMERAT.EXE in $tree failed; see $content/framerate-build.log" >&2; exit 1; }
  bin=$tree/bin
fi
exe=$bin/FRAMERAT.EXE
if [ -n "$release" ]; then
  program=$bin/framerate-program.exe
  [ -f "$program" ] || { echo "framerate: $program missing (build target framerate_program_exe)" >&2; exit 1; }
  [ -f "$release" ] || { echo "framerate: -e $release: no such file" >&2; exit 1; }
  exe=$(mktemp "${TMPDIR:-/tmp}/framerat.XXXXXX")
  # The block begins where the release's MZ header says its load image ends.
  python3 - "$release" "$program" "$exe" <<'PY' || exit 1
import struct, sys
release, program, out = sys.argv[1:]
data = open(release, "rb").read()
if len(data) < 28 or data[:2] != b"MZ":
    sys.exit(f"framerate: -e {release}: not an MS-DOS executable")
last, pages = struct.unpack_from("<HH", data, 2)
end = pages * 512 - (512 - last if last else 0)
if data[end:end + 4] != b"KCNT":
    sys.exit(f"framerate: -e {release}: no content block behind its program (at byte {end})")
open(out, "wb").write(open(program, "rb").read() + data[end:])
PY
fi
[ -f "$exe" ] || { echo "framerate: $exe missing (build target framerat_exe)" >&2; exit 1; }
command -v dosbox >/dev/null || { echo "framerate: dosbox not found (Debian package dosbox)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/framerate.XXXXXX")
finish() {
  if [ -n "$keep" ]; then mkdir -p "$keep" && cp -r "$work"/. "$keep"/; fi
  rm -rf "$work"
  if [ -n "$release" ]; then rm -f "$exe"; fi
}
trap finish EXIT
pids=()
for core in $cores; do
  for n in $cycles; do
    dir=$work/$core-$n
    mkdir -p "$dir"
    cp "$exe" "$dir/FRAMERAT.EXE"
    cat >"$dir/dosbox.conf" <<CONF
[sdl]
output=surface
[dosbox]
memsize=$memsize
[cpu]
core=$core
cputype=auto
cycles=fixed $n
[mixer]
nosound=true
[speaker]
pcspeaker=false
[gus]
gus=true
gusbase=240
[dos]
xms=$xms
ems=false
[autoexec]
mount c "$dir"
c:
FRAMERAT.EXE > OUT.TXT
exit
CONF
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 dosbox -conf "$dir/dosbox.conf" -noconsole \
      >"$dir/dosbox.log" 2>&1 </dev/null &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

phases="full_picture fade_in full_picture_again blob_spiral"
status=0
for core in $cores; do
  echo "core=$core: frames per retrace (longest gap in retraces)"
  printf '%8s' cycles
  for p in $phases; do printf ' %22s' "$p"; done
  echo
  lowest=""
  for n in $cycles; do
    out=$work/$core-$n/OUT.TXT
    printf '%8s' "$n"
    held=1
    for p in $phases; do
      line=$(tr -d '\r' <"$out" 2>/dev/null | grep "^phase $p " || true)
      if [ -z "$line" ]; then
        printf ' %22s' "no result"
        held=0
        continue
      fi
      # phase NAME frames F retraces R ratio X longest L
      ratio=$(echo "$line" | awk '{print $8}')
      longest=$(echo "$line" | awk '{print $10}')
      printf ' %22s' "$ratio ($longest)"
      awk -v r="$ratio" 'BEGIN { exit !(r != "" && r + 0 >= 0.99) }' || held=0
    done
    echo
    if [ "$held" -eq 1 ] && [ -z "$lowest" ]; then lowest=$n; fi
    if [ "$held" -eq 0 ]; then lowest=""; fi
  done
  echo "core=$core: lowest cycles holding one frame per retrace in every phase: ${lowest:-none of the ladder}"
  echo "core=$core: foreground cycles per call at cycles=fixed $steps_at (steps at tick 8000h):"
  tr -d '\r' <"$work/$core-$steps_at/OUT.TXT" 2>/dev/null |
    awk '$1 == "step" { printf "  %-26s %8d\n", $2, $4 }'
  [ -n "$lowest" ] || status=1
  echo
done
exit $status
