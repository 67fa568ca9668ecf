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

finish module-render
