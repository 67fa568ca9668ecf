#!/usr/bin/env bash
# Renders the effects module and our song with our player (s3mconv, then
# module-render on the emulated PC) and with the reference player
# (openmpt123), each channel of the song also alone, and runs the
# comparisons.
#
#   bench/ab/run.sh [BUILD_DIR] [WORK_DIR]   (defaults: build, a temporary directory)
#
# Effects module: compare_effects.py (add --detail for every tick of every group).
# Song: compare_song.py on the whole mix, compare_notes.py per channel.
# Per-effect cases with and without parameter memory: effect_cases.py.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
if [[ -n ${2:-} ]]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
for tool in "$build/bin/s3mconv" "$build/bin/module-render"; do
  [[ -x $tool ]] || { echo "ab: $tool not built" >&2; exit 1; }
done
command -v openmpt123 >/dev/null || { echo "ab: openmpt123 not installed (Debian: openmpt123)" >&2; exit 1; }

# render NAME SECONDS: $work/NAME.s3m to $work/NAME.ours.wav and $work/NAME.ref.wav
render() {
  local name=$1 seconds=$2
  "$build/bin/s3mconv" "$work/$name.s3m" "$work/$name.bin" 2>/dev/null
  "$build/bin/module-render" --seconds "$seconds" "$work/$name.bin" "$work/$name.ours.wav"
  openmpt123 --quiet --render --force --samplerate 44100 --no-float --output-type wav \
    --subsong 0 --end-time "$seconds" "$work/$name.s3m"
  mv "$work/$name.s3m.wav" "$work/$name.ref.wav"
}

cp "$root/tests/effects/effects.s3m" "$work/effects.s3m"
cp "$root/assets/src/song.s3m" "$work/song.s3m"
render effects 40
render song 32
# The song's channels alone: every other sample channel disabled (bit 7).
channels=$(python3 - "$work/song.s3m" <<'PY'
import sys
d = open(sys.argv[1], "rb").read()
print(" ".join(str(c) for c in range(32) if d[0x40 + c] < 16))
PY
)
for c in $channels; do
  python3 - "$work/song.s3m" "$work/solo$c.s3m" "$c" <<'PY'
import sys
d = bytearray(open(sys.argv[1], "rb").read())
keep = int(sys.argv[3])
for k in range(32):
    if k != keep and d[0x40 + k] < 16:
        d[0x40 + k] |= 0x80
open(sys.argv[2], "wb").write(d)
PY
  render "solo$c" 32
done

echo "== per-effect cases (ours against the reference, row by row)"
python3 "$here/effect_cases.py" --build "$build" --work "$work/cases"
echo
echo "== effects module"
python3 "$here/compare_effects.py" "$work/effects.s3m" "$work/effects.ours.wav" "$work/effects.ref.wav"
echo
echo "== song, whole mix"
python3 "$here/compare_song.py" "$work/song.s3m" "$work/song.ours.wav" "$work/song.ref.wav" --image "$work/song.bin"
echo
echo "== song, each channel alone"
for c in $channels; do
  python3 "$here/compare_notes.py" "$work/solo$c.s3m" "$work/solo$c.ours.wav" "$work/solo$c.ref.wav" --channel "$c"
done
