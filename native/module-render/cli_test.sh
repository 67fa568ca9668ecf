#!/usr/bin/env bash
# Command-line checks of module-render: bad options and files fail with a
# message naming them and write nothing; a run writes a WAV of exactly the
# asked length that holds sound.
#   cli_test.sh MODULE_RENDER MODULE_IMAGE
set -uo pipefail
render=$1
module=$2
source "$(dirname "$0")/../../tests/cli_checks.sh"

# expect_refusal CODE TEXT COMMAND...: exits with CODE, says TEXT, writes no WAV.
expect_refusal() {
  rm -f "$work/out.wav"
  expect_error "$@"
  [ ! -e "$work/out.wav" ] || fail "${*:3} left $work/out.wav behind"
}

head -c 40 "$module" >"$work/short.bin"
expect_refusal 2 "give a module image" "$render"
expect_refusal 2 "--seconds" "$render" --seconds 0 "$module" "$work/out.wav"
expect_refusal 2 "--seconds: 'x' is not a whole number" "$render" --seconds x "$module" "$work/out.wav"
expect_refusal 2 "--seconds: '99999' is outside 1..3600" "$render" --seconds 99999 "$module" "$work/out.wav"
expect_refusal 2 "--seconds: '0003601' is outside" "$render" --seconds 0003601 "$module" "$work/out.wav"
expect_refusal 2 "--rate: 192001 is outside 22050..192000" "$render" --rate 192001 "$module" "$work/out.wav"
expect_refusal 2 "--rate: '48k' is not a whole number" "$render" --rate 48k "$module" "$work/out.wav"
expect_refusal 1 "$work/missing.bin" "$render" "$work/missing.bin" "$work/out.wav"
expect_refusal 1 "$work/short.bin" "$render" "$work/short.bin" "$work/out.wav"

"$render" --seconds 2 "$module" "$work/out.wav" 2>"$work/stderr" || fail "a 2 s render failed: $(cat "$work/stderr")"
python3 - "$work/out.wav" <<'PY' || fail "the 2 s render is not 2 s of sound"
import array, sys, wave
with wave.open(sys.argv[1]) as w:
    assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 44100), "format"
    assert w.getnframes() == 2 * 44100, f"{w.getnframes()} frames"
    samples = array.array("h", w.readframes(w.getnframes()))
assert max(abs(s) for s in samples) > 1000, "silent"
PY

# Another rate: the same music, converted, of exactly the asked length.
for rate in 22050 96000; do
  "$render" --seconds 2 --rate "$rate" "$module" "$work/rate.wav" 2>"$work/stderr" ||
    fail "a 2 s render at $rate Hz failed: $(cat "$work/stderr")"
  python3 - "$work/out.wav" "$work/rate.wav" "$rate" <<'PY' || fail "the $rate Hz render is not the 44.1 kHz one converted"
import array, math, sys, wave
def load(path):
    with wave.open(path) as w:
        return w.getframerate(), w.getnframes(), array.array("h", w.readframes(w.getnframes()))
_, _, ours = load(sys.argv[1])
rate, frames, converted = load(sys.argv[2])
assert (rate, frames) == (int(sys.argv[3]), 2 * int(sys.argv[3])), f"{rate} Hz, {frames} frames"
# Left channels side by side, the converted one read at the 44.1 kHz instants.
pairs = [(ours[2 * i], converted[2 * int(i * rate / 44100)]) for i in range(0, 88200 - 100, 3)]
dot = sum(a * b for a, b in pairs)
norm = math.sqrt(sum(a * a for a, _ in pairs) * sum(b * b for _, b in pairs))
assert dot / norm > 0.95, f"correlation {dot / norm:.3f}"
PY
done

finish module-render
