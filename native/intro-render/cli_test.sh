#!/usr/bin/env bash
# Command-line checks of intro-render and contact-sheet: bad options and files
# fail with a message naming them, a run writes what was asked and nothing
# else, and two runs give identical files.
#   cli_test.sh INTRO_RENDER CONTACT_SHEET
set -uo pipefail
render=$1
sheet=$2
source "$(dirname "$0")/../../tests/cli_checks.sh"

# A module image needing no card memory: one channel, one empty instrument,
# one pattern of 64 empty rows.
python3 - "$work/tiny.mod" <<'PY'
import struct, sys
body = bytearray([0, 1, 1, 2, 128, 4, 64, 0])
for c in range(32):
    body += struct.pack('<H', 0x0007 if c == 0 else 0xFF07)
inst = len(body); body += bytes(23)
orders = len(body); body += bytes(8)
pattern = len(body); body += struct.pack('<H', 64) + bytes(64)
struct.pack_into('<IIIIIHB', body, inst, pattern, 0, 0x4000, 0x4000, 0x41FF, 0, 64)
struct.pack_into('<II', body, orders, pattern, 0xFFFFFFFF)
open(sys.argv[1], 'wb').write(b'tiny'.ljust(24, b'\0') + struct.pack('<I', len(body)) + body)
PY
head -c 100 "$work/tiny.mod" >"$work/short.mod"
# Broken copies: byte offsets count from the image's start (body at 28).
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
tiny = bytearray(open(work + '/tiny.mod', 'rb').read())
def broken(name, patch):
    image = bytearray(tiny); patch(image); open(work + '/' + name, 'wb').write(image)
broken('no_channels.mod', lambda m: m.__setitem__(28 + 1, 0))
broken('no_end.mod', lambda m: struct.pack_into('<I', m, 28 + 72 + 23 + 4, 0xFFFFFFFE))
broken('far_pattern.mod', lambda m: struct.pack_into('<I', m, 28 + 72 + 23, 0x10000))
broken('long_sample.mod', lambda m: struct.pack_into('<H', m, 28 + 72 + 20, 0x1000))
PY

"$render" --help >"$work/help" || fail "--help exited non-zero"
grep -q -- "--frames" "$work/help" || fail "--help does not describe --frames"

expect_error 2 "unknown option --bogus" -- "$render" --bogus
expect_error 2 "unexpected argument 'stray'" -- "$render" stray
expect_error 2 "--out needs a value" -- "$render" --out
expect_error 2 "--frames needs --out" -- "$render" --frames 4000
expect_error 2 "'4g00' is not a hex number" -- "$render" --out "$work/x" --frames 4g00
expect_error 2 "--frames: '' is not a number" -- "$render" --out "$work/x" --frames 4000,
expect_error 2 "'5' is not TIME:SCANCODE" -- "$render" --keys 5
expect_error 2 "--keys scancode: '300' is too large" -- "$render" --keys 10:300
expect_error 2 "neither 'none' nor BASE,KB" -- "$render" --gus 240
expect_error 2 "--gus memory: give 1 to 1024 KB" -- "$render" --gus 240,0
expect_error 2 "--gus memory: '2048' is too large" -- "$render" --gus 240,2048
expect_error 1 "the card at 3D0h would answer port 3DAh, which is taken" -- "$render" --gus 3D0,1024
expect_error 1 "the card at FFF8h would reach past port FFFFh" -- "$render" --gus FFF8,1024
expect_error 2 "'NOEQUALS' is not NAME=VALUE" -- "$render" --env NOEQUALS
expect_error 2 "--wav given twice" -- "$render" --wav a.wav --wav b.wav
expect_error 2 "--video-format: 'wide' is neither native nor upload" -- "$render" --video x.mp4 --video-format wide
expect_error 2 "--video-format needs --video FILE" -- "$render" --video-format upload
expect_error 2 "--scale is for the native video" -- "$render" --video x.mp4 --video-format upload --scale 2
expect_error 2 "--aspect is for the native video" -- "$render" --video x.mp4 --aspect 4:3 --video-format=upload
expect_error 1 "$work/none.mod: No such file or directory" -- "$render" --module "$work/none.mod"
expect_error 1 "$work/short.mod: the prefix's body_length is" -- "$render" --module "$work/short.mod"
expect_error 1 "no_channels.mod: channel_count 0 is not 1..32" -- "$render" --module "$work/no_channels.mod"
expect_error 1 "no_end.mod: the order list has no end marker" -- "$render" --module "$work/no_end.mod"
expect_error 1 "far_pattern.mod: order 0 names offset 10000h, past the body" -- "$render" --module "$work/far_pattern.mod"
expect_error 1 "long_sample.mod: instrument 1's sample" -- "$render" --module "$work/long_sample.mod"
expect_error 2 "--video: 'a.avi' ends in neither .mp4 nor .mkv" -- "$render" --video a.avi
expect_error 2 "--scale needs --video FILE" -- "$render" --scale 2
expect_error 2 "--scale: '9' is too large" -- "$render" --video "$work/x.mp4" --scale 9
expect_error 2 "--aspect: '3:2' is neither 4:3 nor 16:10" -- "$render" --video "$work/x.mp4" --aspect 3:2
expect_error 2 "--scale and --aspect 4:3 exclude each other" -- "$render" --video "$work/x.mp4" --aspect 4:3 --scale 2
expect_error 2 "--crf is for .mp4 videos" -- "$render" --video "$work/x.mkv" --crf 10
expect_error 2 "--crf: '52' is too large" -- "$render" --video "$work/x.mp4" --crf 52
expect_error 2 "--rate needs --wav FILE or --video FILE" -- "$render" --rate 48000
expect_error 2 "--rate: 22049 is outside 22050..192000" -- "$render" --wav "$work/x.wav" --rate 22049
expect_error 2 "an .mp4's AAC cannot take 192000 Hz" -- "$render" --video "$work/x.mp4" --rate 192000
expect_error 1 "cannot write $work/none/x.mp4" -- "$render" --video "$work/none/x.mp4" --keys 0:1
expect_error 1 "$work/none.mod: No such file" -- "$render" --module "$work/none.mod" --video "$work/x.mp4"
[ -e "$work/x" ] && fail "a failed start left $work/x behind"
ls "$work" | grep -q "x.mp4\|x.mkv" && fail "a failed start left a video behind: $(ls "$work")"

# ESC from the start: one frame, written as asked, with console, audio and trace.
"$render" --module "$work/tiny.mod" --keys 0:0x01 --out "$work/one" --frames 0 --wav "$work/one.wav" \
  --trace "$work/one.trace" 2>"$work/stderr"
code=$?
[ "$code" -eq 0 ] || fail "the ESC run exited $code: $(cat "$work/stderr")"
[ -f "$work/one/frame_00000.png" ] || fail "no frame_00000.png: $(ls "$work/one")"
grep -q "realmode" "$work/one/console.txt" || fail "console.txt lacks realmode"
[ "$(head -c 4 "$work/one.wav")" = "RIFF" ] || fail "the WAV does not start with RIFF"
grep -Eq '^[0-9]+ out 3C8 00 b$' "$work/one.trace" || fail "the trace lacks the palette index write"
ls "$work/one" | grep -q tmp && fail "temporary files left in $work/one"

# No frames asked for: no PNG at all.
"$render" --module "$work/tiny.mod" --keys 40000:1h --out "$work/none" 2>/dev/null || fail "the run without frames failed"
ls "$work/none"/*.png >/dev/null 2>&1 && fail "PNGs were written although no frames were asked for"

# Two whole runs give identical files; ticks past the end are reported.
for run in a b; do
  "$render" --module "$work/tiny.mod" --out "$work/$run" --frames 3FFF,4800,6000,C000,FFFF --wav "$work/$run.wav" \
    2>"$work/$run.stderr" || fail "whole run $run failed"
done
grep -q "no frame was shown at or past tick FFFFh" "$work/a.stderr" || fail "the unreachable tick is not reported"
[ "$(ls "$work/a" | grep -c png)" -eq 4 ] || fail "expected 4 frames, got: $(ls "$work/a")"
diff -r "$work/a" "$work/b" >/dev/null || fail "two runs wrote different frames"
cmp -s "$work/a.wav" "$work/b.wav" || fail "two runs wrote different audio"

# A disk that fills in the middle of --frames all: a frame of the blob spiral
# goes to /dev/full (through a link of our own); the failed run takes back
# every file it wrote, frames written before and after alike.
if [ -c /dev/full ]; then
  mkdir "$work/full"
  middle=$(ls "$work/a" | grep png | sed -n 3p)
  ln -s /dev/full "$work/full/$middle"
  ln -s /dev/full "$work/full/trace_link"
  expect_error 1 "$middle: No space left on device" -- "$render" --module "$work/tiny.mod" --out "$work/full" \
    --frames all --wav "$work/full.wav"
  [ "$(ls "$work/full" | grep -v trace_link)" = "$middle" ] || fail "the failed --frames all left: $(ls "$work/full" | head -5) ..."
  [ -L "$work/full/$middle" ] || fail "the link to /dev/full was replaced"
  [ -e "$work/full.wav" ] && fail "the failed run left its WAV behind"
  # A trace on the full device: the run stops; the folder it made goes too.
  expect_error 1 "trace_link: No space left on device" -- "$render" --module "$work/tiny.mod" --out "$work/fresh" \
    --frames all --trace "$work/full/trace_link"
  [ -e "$work/fresh" ] && fail "the failed run left the folder it made: $(ls "$work/fresh" | head -3)"
  grep -q "the program failed" "$work/stderr" && fail "a full disk is called the program's failure: $(cat "$work/stderr")"
fi

# The contact sheet from those frames, and its own errors.
"$sheet" --out "$work/sheet.png" "$work"/a/frame_*.png 2>/dev/null || fail "contact-sheet failed"
[ -s "$work/sheet.png" ] || fail "no contact sheet"
expect_error 2 "--out SHEET.png is required" -- "$sheet" "$work"/a/frame_*.png
expect_error 2 "--shrink: 9 is not 1..8" -- "$sheet" --shrink 9 --out "$work/s.png" "$work"/a/frame_*.png
expect_error 1 "tiny.mod: not a PNG file" -- "$sheet" --out "$work/s.png" "$work/tiny.mod"
[ -e "$work/s.png" ] && fail "a failed contact sheet left $work/s.png behind"

finish intro-render
