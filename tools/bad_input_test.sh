#!/usr/bin/env bash
# The tools on bad input: each case exits 1 with one line naming the file and
# the reason, and leaves its input as it was.
#   bad_input_test.sh BIN_DIR SOURCE_DIR
set -uo pipefail
bin=$1
src=$2
source "$(dirname "$0")/../tests/cli_checks.sh"

cp "$src/assets/src/song.s3m" "$work/song.s3m"
cp "$src/assets/module.bin" "$work/module.bin"
cp "$src/assets/background.bin" "$work/picture.bin"
cp "$src/assets/src/background.png" "$work/picture.png"
cp "$src/assets/src/blob/blob.txt" "$work/blob.txt"
mkdir "$work/glyphs" "$work/dir"
cp "$src/assets/src/glyphs/"* "$work/glyphs/"
glyphs=$work/glyphs/glyphs.txt

# A song with one instrument whose generator parameters are the case's.
song() {
  cat >"$work/$1.song" <<SONG
title "bad"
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
song good "kick rate=16000 length=0.1"

# A 100000 x 100000 PNG header in a few hundred bytes.
python3 - "$work/huge.png" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 100000, 100000, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(bytes(300))) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png)
PY

# expect NAME TEXT COMMAND...: exit 1, one line on stderr that contains TEXT.
expect() {
  local name=$1 text=$2
  shift 2
  "$@" >"$work/stdout" 2>"$work/stderr"
  local got=$?
  [ "$got" -eq 1 ] || fail "$name: exited $got, expected 1: $(cat "$work/stderr")"
  [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$name: not one line: $(cat "$work/stderr")"
  grep -qF -- "$text" "$work/stderr" || fail "$name: did not say '$text' (said: $(cat "$work/stderr"))"
  grep -q "\.tmp" "$work/stderr" && fail "$name: names a temporary file: $(cat "$work/stderr")"
}

"$bin/songbuild" "$work/good.song" "$work/good.s3m" || fail "the good song was refused"

# Generator parameters out of their ranges, and a sample longer than s3mconv
# takes: refused NAME "GENERATOR PARAMETERS" TEXT (after "NAME.song:3: instrument 1: ").
refused() {
  song "$1" "$2"
  expect "$1" "$1.song:3: instrument 1: $3" "$bin/songbuild" "$work/$1.song" "$work/o.s3m"
}
refused long "kick length=100000 rate=48000" "length must be from 0.0001 to 10, got 100000"
refused too_many_bytes "kick length=3 rate=48000" "the sample would be 144000 bytes; s3mconv takes at most 65534"
refused negative_rate "hat rate=-1" "rate must be from 1000 to 48000, got -1"
refused nan_rate "snare rate=nan" "rate must be from 1000 to 48000, got nan"
refused huge_seed "kick seed=1e20" "seed must be a whole number from 0 to 4294967295, got 1e+20"
refused fractional_seed "kick seed=1.5" "seed must be a whole number"
refused many_voices "tone voices=100" "voices must be a whole number from 1 to 8, got 100"
refused low_tone_rate "tone pitch_hz=20 loop=0.0001" "pitch_hz and loop give a sample rate of"
# Tones that never ended: a voice detuned below 0 Hz (its partials never pass
# the limit; with a sine the harmonic count overflowed), and one of 5e8
# partial-samples (104 s).
refused below_0_hz "tone pitch_hz=20 rate=1000 loop=1 voices=3 detune=64" "voices and detune take voice 3 to -44 cycles per loop"
refused below_0_hz_sine "tone pitch_hz=20 rate=1000 loop=1 voices=3 detune=64 wave=0" "voices and detune take voice 3 to -44 cycles"
refused at_0_hz "tone pitch_hz=20 rate=1000 loop=1 voices=3 detune=20" "voices and detune take voice 3 to 0 cycles"
refused too_much_work "tone pitch_hz=20 rate=48000 loop=0.68 attack=0.68 voices=8" "7757 partials over 64348 samples is more than songbuild synthesizes"
[ -e "$work/o.s3m" ] && fail "a refused song left o.s3m behind"

# Words of the input are quoted short and printable: a NUL, a megabyte-long
# word; a title of 15 letters in 30 bytes of UTF-8 is refused by its bytes.
printf 'ti\0tle "x"\n' >"$work/nul.song"
expect nul_word "nul.song:1: unknown keyword 'ti\x00tle'" "$bin/songbuild" "$work/nul.song" "$work/o.s3m"
head -c 1000000 /dev/zero | tr '\0' 'w' >"$work/long.song"
expect long_word "long.song:1: unknown keyword 'wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww'..." "$bin/songbuild" "$work/long.song" "$work/o.s3m"
[ "$(wc -c <"$work/stderr")" -lt 200 ] || fail "long_word: the message runs to $(wc -c <"$work/stderr") bytes"
printf 'title "%s"\n' "ééééééééééééééé" >"$work/utf8.song"
expect utf8_title "utf8.song:1: title is 30 bytes; an S3M holds 28" "$bin/songbuild" "$work/utf8.song" "$work/o.s3m"
printf 'glyph\0 = 1\n' >"$work/nul.txt"
expect nul_settings "unknown key 'glyph\x00'" "$bin/glyphsheet" "$work/nul.txt" "$work/o.hsi"

# The picture's size comes from its header, before any pixel memory.
expect huge_png "huge.png: is 100000 x 100000 pixels, expected 320 x 200" "$bin/picenc" "$work/huge.png" "$work/o.bin"

# A directory as input.
d=$work/dir
expect dir_picenc "$d: Is a directory" "$bin/picenc" "$d" "$work/o.bin"
expect dir_decode "$d: Is a directory" "$bin/picenc" --decode "$d" "$work/o.png"
expect dir_info "$d: Is a directory" "$bin/picenc" --info "$d"
expect dir_glyphsheet "$d: Is a directory" "$bin/glyphsheet" "$d" "$work/o.hsi"
expect dir_blobgen "$d: Is a directory" "$bin/blobgen" "$d" "$work/o.bin"
expect dir_songbuild "$d: Is a directory" "$bin/songbuild" "$d" "$work/o.s3m"
expect dir_s3mconv "$d: Is a directory" "$bin/s3mconv" "$d" "$work/o.bin"
expect dir_s3mconv_info "$d: Is a directory" "$bin/s3mconv" --info "$d"
expect dir_module_render "$d: Is a directory" "$bin/module-render" "$d" "$work/o.wav"
expect dir_intro_render "$d: Is a directory" "$bin/intro-render" --module "$d"
expect dir_contact_sheet "$d: Is a directory" "$bin/contact-sheet" --out "$work/o.png" "$d"
expect dir_mzpack "$d: Is a directory" "$bin/mzpack" layout "$d" "$work/o.h"
expect dir_embed "$d: Is a directory" "$bin/embed" "$work/o.cpp" "data=$d"
expect dir_output "$d: Is a directory" "$bin/s3mconv" --quiet "$work/song.s3m" "$d"
expect dir_picdraw_output "$d: Is a directory" "$bin/picdraw" "$d"

# Inputs without end: refused at the largest size of their kind.
expect endless_s3m "/dev/zero: is larger than 8 MB, the most a song file can be" "$bin/s3mconv" /dev/zero "$work/o.bin"
expect endless_s3m_info "/dev/zero: is larger than 8 MB" "$bin/s3mconv" --info /dev/zero
expect endless_module "/dev/zero: is larger than 1118176 bytes, the most a module image can be" "$bin/module-render" /dev/zero "$work/o.wav"
expect endless_intro_module "/dev/zero: is larger than 1118176 bytes" "$bin/intro-render" --module /dev/zero
expect endless_song "/dev/zero: is larger than 16 MB, the most a song source can be" "$bin/songbuild" /dev/zero "$work/o.s3m"
expect endless_picture "/dev/zero: is larger than 256 KB, the most a stored picture can be" "$bin/picenc" --decode /dev/zero "$work/o.png"
expect endless_settings "/dev/zero: is larger than 1 MB, the most a settings file can be" "$bin/glyphsheet" /dev/zero "$work/o.hsi"
# The same limit on a regular file, from its size before reading.
truncate -s 9M "$work/big.s3m"
expect big_s3m "big.s3m: is larger than 8 MB" "$bin/s3mconv" "$work/big.s3m" "$work/o.bin"

# An S3M where a module image belongs: said so, with what to run.
expect s3m_as_module "song.s3m: is an S3M file, not a module image; convert it with s3mconv" "$bin/intro-render" --module "$work/song.s3m"
expect s3m_as_module_render "song.s3m: is an S3M file" "$bin/module-render" "$work/song.s3m" "$work/o.wav"

# An input that can be read only once (a pipe) is taken as the file itself.
"$bin/picenc" <(cat "$work/picture.png") "$work/piped.bin" 2>"$work/stderr" || fail "a PNG through a pipe: $(cat "$work/stderr")"
cmp -s "$work/piped.bin" "$work/picture.bin" || fail "a PNG through a pipe did not give the stored picture"

# Outputs that are not regular files: a FIFO written through and kept, a
# symbolic link (relative, from another folder) followed to its target and
# kept, a full device's error reported (through a link of our own, so that
# a tool that replaced links would replace only that).
mkdir "$work/links"
mkfifo "$work/links/fifo"
timeout 20 cat "$work/links/fifo" >"$work/from_fifo" &
reader=$!
"$bin/s3mconv" --quiet "$work/song.s3m" "$work/links/fifo" || fail "writing into a FIFO failed"
wait "$reader" || fail "nothing was written into the FIFO"
[ -p "$work/links/fifo" ] || fail "the FIFO was replaced"
cmp -s "$work/from_fifo" "$work/module.bin" || fail "the FIFO did not carry the module image"
ln -s ../link_target.bin "$work/links/relative"
"$bin/s3mconv" --quiet "$work/song.s3m" "$work/links/relative" || fail "writing through a symbolic link failed"
[ -L "$work/links/relative" ] || fail "the symbolic link was replaced"
cmp -s "$work/link_target.bin" "$work/module.bin" || fail "the link's target is not the module image"
# A video and a WAV are finished by seeking back: through a link to their
# file, never into a FIFO.
ln -s ../video.mkv "$work/links/video.mkv"
"$bin/intro-render" --keys 0:1 --video "$work/links/video.mkv" 2>/dev/null || fail "a video through a link failed"
[ -L "$work/links/video.mkv" ] && [ -s "$work/video.mkv" ] || fail "the video did not go to the link's target"
mkfifo "$work/links/fifo.mkv"
expect video_fifo "fifo.mkv: is not a regular file, which a video needs" "$bin/intro-render" --video "$work/links/fifo.mkv"
expect wav_fifo "links/fifo: is not a regular file, which a WAV file needs" "$bin/module-render" "$work/module.bin" "$work/links/fifo"
if [ -c /dev/full ]; then
  ln -s /dev/full "$work/links/full"
  expect full_device "links/full: No space left on device" "$bin/s3mconv" --quiet "$work/song.s3m" "$work/links/full"
  expect_error 1 "links/full: No space left on device" "$bin/intro-render" --trace "$work/links/full"
  [ "$(wc -l <"$work/stderr")" -le 2 ] || fail "the full trace was noticed only after the run: $(head -3 "$work/stderr")"
  [ -L "$work/links/full" ] || fail "the link to /dev/full was replaced"
fi

# The output is the input (also by another path to it): refused, the input kept.
for f in good.song song.s3m module.bin picture.bin picture.png blob.txt glyphs/glyphs.txt; do cp "$work/$f" "$work/$f.orig"; done
same="is the input file as well"
expect same_songbuild "$same" "$bin/songbuild" "$work/good.song" "$work/dir/../good.song"
expect same_s3mconv "$same" "$bin/s3mconv" --quiet "$work/song.s3m" "$work/song.s3m"
expect same_picenc "$same" "$bin/picenc" "$work/picture.png" "$work/picture.png"
expect same_decode "$same" "$bin/picenc" --decode "$work/picture.bin" "$work/picture.bin"
expect same_glyphsheet "$same" "$bin/glyphsheet" "$glyphs" "$glyphs"
expect same_preview "$same" "$bin/glyphsheet" "$glyphs" "$work/o.hsi" --preview "$glyphs"
expect same_blobgen "$same" "$bin/blobgen" "$work/blob.txt" "$work/blob.txt"
expect same_module_render "$same" "$bin/module-render" "$work/module.bin" "$work/module.bin"
expect same_intro_render "$same" "$bin/intro-render" --module "$work/module.bin" --wav "$work/module.bin"
expect same_contact_sheet "$same" "$bin/contact-sheet" --out "$work/dir/../picture.png" "$work/picture.png"
for f in good.song song.s3m module.bin picture.bin picture.png blob.txt glyphs/glyphs.txt; do
  cmp -s "$work/$f" "$work/$f.orig" || fail "$f was overwritten"
done

# Two outputs of one run on one file (also by another path, not yet there):
# refused before either is written.
shared="is given for both"
expect shared_wav_trace "$shared --wav and --trace" "$bin/intro-render" --wav "$work/x" --trace "$work/dir/../x"
expect shared_wav_video "$shared --wav and --video" "$bin/intro-render" --wav "$work/x.mkv" --video "$work/x.mkv"
expect shared_preview "$shared the sheet and --preview" "$bin/glyphsheet" "$glyphs" "$work/x.hsi" --preview "$work/x.hsi"
ls "$work" | grep -q "^x" && fail "a refused run left an output behind: $(ls "$work")"

# Messages name the file and give the system's reason.
expect missing_song "$work/none.song: No such file or directory" "$bin/songbuild" "$work/none.song" "$work/o.s3m"
expect missing_settings "$work/none.txt: No such file or directory" "$bin/glyphsheet" "$work/none.txt" "$work/o.hsi"
expect glyph_output "$work/nodir/o.hsi: No such file or directory" "$bin/glyphsheet" "$glyphs" "$work/nodir/o.hsi"
expect picenc_output "$work/nodir/o.bin: No such file or directory" "$bin/picenc" "$work/picture.png" "$work/nodir/o.bin"
# before the whole run (one line: no progress lines came before it)
expect wav_output "$work/nodir/o.wav: No such file or directory" "$bin/intro-render" --wav "$work/nodir/o.wav"

ls "$work" | grep -q "\.tmp" && fail "temporary files left: $(ls "$work")"
# content-block: a piece that cannot be one names its file; so does a
# program that already carries a block.
cp "$src/assets/glyphs.hsi" "$work/glyphs.hsi"
cp "$src/assets/blob.bin" "$work/blob.bin"
head -c 1000 "$work/module.bin" > "$work/cut_module.bin"
pieces=(--picture "$work/picture.bin" --glyphs "$work/glyphs.hsi" --sprite "$work/blob.bin" --caption "a b")
expect block_cut_module "$work/cut_module.bin: the module image: its prefix's body_length is" \
  "$bin/content-block" --module "$work/cut_module.bin" "${pieces[@]}" "$work/o.blk"
expect block_song_as_sprite "$work/song.s3m: the blob sprite is" \
  "$bin/content-block" --module "$work/module.bin" --picture "$work/picture.bin" --glyphs "$work/glyphs.hsi" \
  --sprite "$work/song.s3m" --caption "a b" "$work/o.blk"
expect block_caption_tab "caption 1: character 2 is not printable ASCII" \
  "$bin/content-block" --module "$work/module.bin" "${pieces[@]:0:6}" --caption "a$(printf '\t')b" "$work/o.blk"
expect block_missing_picture "$work/none.bin: No such file or directory" \
  "$bin/content-block" --module "$work/module.bin" --picture "$work/none.bin" "$work/o.blk"
"$bin/content-block" --module "$work/module.bin" "${pieces[@]}" --program "$bin/intro-program.exe" "$work/REL.EXE" ||
  fail "our content was refused"
expect block_twice "$work/REL.EXE: " \
  "$bin/content-block" --module "$work/module.bin" "${pieces[@]}" --program "$work/REL.EXE" "$work/REL2.EXE"
[ -e "$work/o.blk" ] && fail "a refused block was written"

finish "tools on bad input"
