#!/usr/bin/env bash
# make-intro refuses each bad input with one line naming the input and the
# reason, exit 1, before anything is written: neither the release folder nor
# its build folder appears (or the release folder stays as it was). The line
# shows control characters as \xNN, never raw.
set -uo pipefail
make_intro=$1 fixtures=$2 work=$3 source=$4
rm -rf "$work" && mkdir -p "$work"
"$fixtures" photo "$work/tiny.png" 16 16 || exit 1
"$fixtures" photo "$work/photo.jpg" 400 300 || exit 1
# Samples past the card's 1 MB: too big for INTRO.EXE even with extended memory.
"$fixtures" big-song "$work/big.s3m" 1100000 || exit 1
head -c 3000 "$work/photo.jpg" > "$work/cut.jpg"
echo "not a picture" > "$work/notes.txt"
touch "$work/a-file"
ln -s "$work/none" "$work/dangling"
mkdir -p "$work/users" && echo "mine" > "$work/users/notes.txt"

failures=0
# expect NAME "TEXT THE ERROR LINE CONTAINS" ARGS...
expect() {
  local name=$1 text=$2
  shift 2
  local out=$work/out-$name build=$work/build-$name
  "$make_intro" --out "$out" --build-dir "$build" --no-video --no-web "$@" >"$work/$name.stdout" 2>"$work/$name.stderr"
  local rc=$? lines
  lines=$(wc -l <"$work/$name.stderr")
  if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$text" "$work/$name.stderr" \
     || grep -q $'\033' "$work/$name.stderr" || [ -e "$out" ] || [ -e "$build" ]; then
    echo "FAIL $name: exit $rc, $lines error lines, out $( [ -e "$out" ] && echo written || echo absent)," \
         "build folder $( [ -e "$build" ] && echo written || echo absent):"
    cat "$work/$name.stderr"
    failures=$((failures + 1))
  else
    echo "ok   $name: $(cat "$work/$name.stderr")"
  fi
}

expect tiny_picture "$work/tiny.png: is 16 x 16 pixels" --picture "$work/tiny.png"
expect tiny_letterbox "$work/tiny.png: is 16 x 16 pixels: letterboxing" --picture "$work/tiny.png" --fit letterbox
expect not_a_picture "$work/notes.txt: is neither a PNG nor a JPEG file" --picture "$work/notes.txt"
expect cut_jpeg "$work/cut.jpg: is a damaged JPEG file (" --picture "$work/cut.jpg"
expect missing_picture "$work/none.png: No such file or directory" --picture "$work/none.png"
printf 'Greets\n\nto all at 2027!\n' > "$work/captions.txt"
printf '\n  \n' > "$work/no-captions.txt"
printf 'c%s\n' 1 2 3 4 5 6 7 8 9 > "$work/nine-captions.txt"
expect caption_too_wide "caption 1 \"the widest caption of them all\": " --caption "the widest caption of them all"
expect caption_two_too_wide "caption 2 \"Harbour Lights\": 346 pixels at its widest spacing, 46 pixels too wide for the 300 from column 20" \
  --caption "Harbour" --caption "Harbour Lights"
expect caption_in_file_too_wide "caption 2 \"to all at 2027!\": " --captions "$work/captions.txt"
expect caption_percent "caption 1 \"50% off\": character 3, '%', is not a letter, a digit, a space or one of" --caption "50% off"
expect caption_accent "character 3, U+00E9," --caption "ca$(printf '\303\251')"
expect caption_empty "the caption is empty" --caption ""
expect caption_escape 'caption 1 "a\x1b[2Jb": character 2, U+001B,' --caption "$(printf 'a\033[2Jb')"
expect caption_newline 'caption 1 "two\x0alines": character 4, U+000A,' --caption "$(printf 'two\nlines')"
expect nine_captions "--caption: at most 8 captions" $(for k in 1 2 3 4 5 6 7 8 9; do echo --caption c$k; done)
expect nine_captions_in_file "$work/nine-captions.txt: 9 captions, at most 8" --captions "$work/nine-captions.txt"
expect no_captions_in_file "$work/no-captions.txt: holds no caption" --captions "$work/no-captions.txt"
expect missing_captions_file "$work/none.txt: No such file or directory" --captions "$work/none.txt"
expect caption_and_captions "--caption and --captions: give one of them" --caption "a" --captions "$work/captions.txt"
expect bad_caption_row "--caption-row left: top, middle or bottom" --caption-row left
expect bad_caption_style "--caption-style bold: boxes or letters" --caption-style bold
expect bad_blobs "--blobs under: behind or over" --blobs under
expect bad_blob_colour "--blob-colour sky: not a colour" --blob-colour sky
expect bad_background_colour "--background-colour #12: not a colour" --picture "$work/photo.jpg" --background-colour "#12"
expect background_colour_of_ours "--background-colour: for a picture of one's own" --background-colour "#000000"
expect song_too_large "$work/big.s3m: samples: they do not fit into the card's 1 MB without crossing a 256 KB boundary (a module image has room for 1118176 in INTRO.EXE with extended memory, and for " --song "$work/big.s3m" --picture "$work/photo.jpg"
expect song_not_s3m "$work/notes.txt: " --song "$work/notes.txt"
expect not_a_font "$work/notes.txt: not a font FreeType can open" --font "$work/notes.txt"
expect bad_background "--background plum: not a colour" --picture "$work/photo.jpg" --background plum
expect bad_fit "--fit stretch: crop or letterbox" --fit stretch
expect bad_video_format "--video-format wide: upload or native" --video-format wide
expect out_is_a_file "--out $work/a-file: not a folder" --out "$work/a-file"
expect out_in_the_tree "--out $source/tools/release: inside the source tree" --out "$source/tools/release"
[ ! -e "$source/tools/release" ] || { echo "FAIL out_in_the_tree: $source/tools/release written"; failures=$((failures + 1)); }
expect out_under_a_file "--out $work/a-file/release: $work/a-file is not a folder" --out "$work/a-file/release"
expect title_too_long "--title: 50 characters; 1 to 45" --title "$(printf 'x%.0s' {1..50})"
expect title_blank '--title " ": has no letter or digit' --title " "
expect title_no_letter '--title "-- ": has no letter or digit' --title "-- "
expect title_latin1 "--title: byte 4 is a control character or not UTF-8" --title $'Caf\xe9'
expect title_no_dos_letter "has no letter or digit to name the release by in DOS's letters" --title "東京"
expect title_long_in_dos "--title: 45 characters, 46 in DOS's plain letters; 1 to 45" --title "Æ$(printf 'x%.0s' {1..44})"
expect author_no_letter '--author "- -": has no letter or digit to credit' --author "- -"
expect group_control "--group: byte 2 is a control character" --group $'a\tb'
expect group_too_long "--group: 37 characters; 1 to 36" --group "$(printf 'g%.0s' {1..37})"
expect year_short "--year 99: not a whole number from 1000 to 9999" --year 99
expect tolerance_empty "--tolerance needs a value, got an empty one" --tolerance=
expect song_empty "--song needs a value, got an empty one" --song=
expect build_dir_empty "--build-dir needs a value, got an empty one" --build-dir=
expect dither_no "--dither=no: --dither takes no value" --dither=no
expect no_video_yes "--no-video=yes: --no-video takes no value" --no-video=yes
for length in 0 -5 601 nan 2m 1e9 ""; do
  expect "length_${length:-empty}" "--length" --length="$length"
done
expect check_and_preview "--check and --preview: --check writes nothing" --check --preview "$work/sheet.png"
expect preview_over_picture "$work/photo.jpg" --picture "$work/photo.jpg" --preview "$work/photo.jpg"
# The two folders: each usable, neither inside the other nor the source tree,
# and a build folder only an empty one or make-intro's own.
expect out_dangling_link "--out $work/dangling: a symbolic link to $work/none, which does not exist" --out "$work/dangling"
expect build_dangling_link "--build-dir $work/dangling: a symbolic link to $work/none, which does not exist" \
  --build-dir "$work/dangling"
expect build_in_the_tree "--build-dir $source/tools/mi-build: inside the source tree" --build-dir "$source/tools/mi-build"
[ ! -e "$source/tools/mi-build" ] || { echo "FAIL build_in_the_tree: $source/tools/mi-build written"; failures=$((failures + 1)); }
expect out_is_build "--out $work/both: is the build folder as well" --out "$work/both" --build-dir "$work/both"
expect out_in_build "--out $work/b/release: is inside the build folder $work/b" --out "$work/b/release" --build-dir "$work/b"
expect build_in_out "--build-dir $work/o/build: is inside the release folder $work/o" --out "$work/o" --build-dir "$work/o/build"
expect users_folder "--build-dir $work/users: holds files make-intro did not make" --build-dir "$work/users"
[ "$(ls -A "$work/users")" = "notes.txt" ] && [ "$(cat "$work/users/notes.txt")" = mine ] \
  || { echo "FAIL users_folder: the user's folder changed: $(ls -A "$work/users")"; failures=$((failures + 1)); }
for folder in both b o; do
  [ ! -e "$work/$folder" ] || { echo "FAIL: $work/$folder written"; failures=$((failures + 1)); }
done
expect unknown_option "unknown option --colour" --colour red

# --check reads every input once (through a pipe or a FIFO as well as from a
# file), says what the release would be, and builds and writes nothing.
# checked NAME "TEXT OF ITS OUTPUT" ARGS...
checked() {
  local name=$1 text=$2
  shift 2
  local out=$work/out-$name build=$work/build-$name
  "$make_intro" --check --out "$out" --build-dir "$build" "$@" >"$work/$name.stdout" 2>"$work/$name.stderr"
  local rc=$?
  if [ "$rc" -ne 0 ] || ! grep -qF -- "$text" "$work/$name.stdout" || [ -e "$out" ] || [ -e "$build" ]; then
    echo "FAIL $name: exit $rc, out $( [ -e "$out" ] && echo written || echo absent)," \
         "build folder $( [ -e "$build" ] && echo written || echo absent):"
    cat "$work/$name.stdout" "$work/$name.stderr"
    failures=$((failures + 1))
  else
    echo "ok   $name: $(grep -F -- "$text" "$work/$name.stdout")"
  fi
}
"$fixtures" photo "$work/photo.png" 400 300 || exit 1
font=$(sed -n 's/^font = \([^ ]*\).*/\1/p' "$source/assets/src/glyphs/glyphs.txt")
mkfifo "$work/picture.fifo"
(cat "$work/photo.png" > "$work/picture.fifo" &)
checked defaults "song: $source/assets/src/song.s3m: \"Lantern Drift\", 6 channels"
checked png_fifo "picture: $work/picture.fifo: 400 x 300" --picture "$work/picture.fifo"
checked png_pipe "x 300, background" --picture <(cat "$work/photo.png")
checked jpeg_pipe "x 300, background" --picture <(cat "$work/photo.jpg")
checked song_pipe "\"Lantern Drift\", 6 channels, 167,621-byte module image of the" --song <(cat "$source/assets/src/song.s3m")
checked font_pipe "glyphs from /dev/fd/" --font <(cat "$font") --caption "piped"
checked device_title "archive CON_.ZIP" --title "Con"
checked device_title_plain "archive LPT1_.ZIP" --title "Lpt¹1"
# A song whose file has no title is named after the file.
{ head -c 28 /dev/zero; tail -c +29 "$source/assets/src/song.s3m"; } >"$work/night drive.s3m"
checked untitled_song "song: $work/night drive.s3m: \"night drive\" (its file's name)" --song "$work/night drive.s3m"
checked utf8_title "title: \"Café Nuit\" (\"Cafe Nuit\" in the DOS texts), by Zoë / Kästner, 2027, archive CAFENUIT.ZIP" \
  --title "Café Nuit" --author "Zoë" --group "Kästner" --year 2027

# A release folder whose record of make-intro's files is damaged: refused
# before anything is written, the folder as it was.
damaged=$work/out-damaged_record
mkdir -p "$damaged" && printf '0123456789abcdef ../../outside\n' > "$damaged/.make-intro-files"
"$make_intro" --out "$damaged" --build-dir "$work/build-damaged_record" --no-video --no-web \
  >"$work/damaged_record.stdout" 2>"$work/damaged_record.stderr"
rc=$?
if [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/damaged_record.stderr")" -eq 1 ] &&
   grep -qF "$damaged/.make-intro-files: line 1: \"../../outside\" is not a path inside the folder" \
     "$work/damaged_record.stderr" &&
   [ ! -e "$work/build-damaged_record" ] && [ "$(ls -A "$damaged")" = ".make-intro-files" ]; then
  echo "ok   damaged_record: $(cat "$work/damaged_record.stderr")"
else
  echo "FAIL damaged_record: exit $rc: $(cat "$work/damaged_record.stderr")"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
