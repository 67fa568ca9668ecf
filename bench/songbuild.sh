#!/usr/bin/env bash
# Wall time of songbuild: our song, and tones just under the bound on a
# tone's work (100,000,000 partial-samples, tools/songbuild/format.md): one
# all loop, one nearly all attack with a moving low-pass corner (a filter
# gain for every sample).
# Each case runs REPETITIONS times; the median is printed.
#
#   bench/songbuild.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 5)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$(dirname "$here")/build}
runs=${2:-5}
songbuild=$build/bin/songbuild
[[ -x $songbuild ]] || { echo "songbuild: $songbuild not built" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# song NAME INSTRUMENT: a one-note song of that instrument.
song() {
  cat >"$work/$1.song" <<SONG
title "$1"
channel 1 left 7
instrument 1 "i" $2
track t
  00 C-4 01 .. ...
end
pattern p
  1 t
end
order p
SONG
}
# Saw tones just under the bound: 1,984 partials (3 voices at 30 Hz) over a
# 50,401-sample loop, 99,995,584 partial-samples; and 1,512 partials (2 voices
# at 20 Hz) over 64,800 samples, nearly all attack, 97,977,600.
song loop_bound "tone pitch_hz=30 rate=48000 loop=1.05 attack=0 voices=3 detune=1 wave=1"
song attack_bound "tone pitch_hz=20 rate=48000 loop=0.05 attack=1.3 voices=2 detune=1 attack_cutoff_hz=100 wave=1"
cp "$here/../assets/src/song/song.song" "$work/ours.song"

median() {
  local name=$1 times=()
  for ((i = 0; i < runs; ++i)); do
    local start end
    start=$(date +%s%N)
    "$songbuild" "$work/$name.song" "$work/$name.s3m" || exit 1
    end=$(date +%s%N)
    times+=($(((end - start) / 1000000)))
  done
  local sorted
  sorted=($(printf '%s\n' "${times[@]}" | sort -n))
  printf '%-14s median %6d ms  (%s runs)\n' "$name" "${sorted[$((runs / 2))]}" "$runs"
}
median ours
median loop_bound
median attack_bound
