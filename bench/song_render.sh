#!/usr/bin/env bash
# Wall time of rendering 32 s of our song: our player on the emulated PC and
# card (module-render, audio only), and the reference player openmpt123
# rendering the same S3M at 44.1 kHz, 16-bit stereo WAV. Both write a WAV file
# into a temporary directory; the times include loading and writing.
#
#   bench/song_render.sh [BUILD_DIR] [REPETITIONS]     (defaults: build, 20)
#
# Uses hyperfine when it is installed, otherwise a loop over `date +%s%N`.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build}
runs=${2:-20}
seconds=32
song=$root/assets/src/song.s3m

for tool in "$build/bin/s3mconv" "$build/bin/module-render"; do
  [[ -x $tool ]] || { echo "song_render: $tool not built" >&2; exit 1; }
done
command -v openmpt123 >/dev/null || { echo "song_render: openmpt123 not installed (Debian: openmpt123)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$song" "$work/song.s3m"
"$build/bin/s3mconv" "$work/song.s3m" "$work/song.bin"

ours=("$build/bin/module-render" --seconds "$seconds" "$work/song.bin" "$work/ours.wav")
theirs=(openmpt123 --quiet --render --force --samplerate 44100 --no-float --output-type wav
        --end-time "$seconds" "$work/song.s3m")

if command -v hyperfine >/dev/null; then
  hyperfine --warmup 3 --runs "$runs" -N \
    --command-name ours "${ours[*]}" --command-name openmpt123 "${theirs[*]}"
  exit 0
fi

# Milliseconds of each run, one per line, sorted.
time_runs() {
  local start end
  "$@" >/dev/null 2>&1  # warm-up
  for ((i = 0; i < runs; ++i)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | sort -n
}

report() {
  local name=$1 file=$2
  awk -v name="$name" -v runs="$runs" '
    { t[NR] = $1; sum += $1 }
    END {
      printf "%-11s %2d runs  median %7.1f ms  min %7.1f ms  mean %7.1f ms  max %7.1f ms\n",
             name, runs, t[int((NR + 1) / 2)] / 1000, t[1] / 1000, sum / NR / 1000, t[NR] / 1000
    }' "$file"
}

time_runs "${ours[@]}" >"$work/ours.ms"
time_runs "${theirs[@]}" >"$work/theirs.ms"
echo "32 s of assets/src/song.s3m, 44.1 kHz stereo 16-bit WAV, wall time per render:"
report ours "$work/ours.ms"
report openmpt123 "$work/theirs.ms"
awk 'NR == FNR { a[FNR] = $1; n = FNR; next } { b[FNR] = $1 }
     END { m = int((n + 1) / 2); printf "ratio ours / openmpt123 (medians): %.2f\n", a[m] / b[m] }' \
  "$work/ours.ms" "$work/theirs.ms"
