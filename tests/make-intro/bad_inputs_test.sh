#!/usr/bin/env bash
# make-intro refuses each bad input with one line naming the input and the
# reason, exit 1, before anything is written: neither the release folder nor
# its build folder appears (or the release folder stays as it was).
set -uo pipefail
make_intro=$1 fixtures=$2 work=$3 source=$4
rm -rf "$work" && mkdir -p "$work"
"$fixtures" photo "$work/tiny.png" 16 16 || exit 1
"$fixtures" photo "$work/photo.jpg" 400 300 || exit 1
"$fixtures" big-song "$work/big.s3m" 480000 || exit 1
head -c 3000 "$work/photo.jpg" > "$work/cut.jpg"
echo "not a picture" > "$work/notes.txt"
touch "$work/a-file"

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
     || [ -e "$out" ] || [ -e "$build" ]; then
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
expect caption_too_wide "pixels too wide for the 300 from column 20" --caption "the widest caption of them all"
expect caption_digit "--caption \"abc4 d\": character 4, '4', is not a letter a to z or a space" --caption "abc4 d"
expect caption_accent "character 3, U+00E9," --caption "ca$(printf '\303\251')"
expect caption_empty "the caption is empty" --caption ""
expect song_too_large "$work/big.s3m: its module image of" --song "$work/big.s3m" --picture "$work/photo.jpg"
expect song_not_s3m "$work/notes.txt: " --song "$work/notes.txt"
expect not_a_font "$work/notes.txt: not a font FreeType can open" --font "$work/notes.txt"
expect bad_background "--background plum: not a colour" --picture "$work/photo.jpg" --background plum
expect bad_fit "--fit stretch: crop or letterbox" --fit stretch
expect out_is_a_file "--out $work/a-file: not a folder" --out "$work/a-file"
expect out_in_the_tree "--out $source/tools/release: inside the source tree" --out "$source/tools/release"
[ ! -e "$source/tools/release" ] || { echo "FAIL out_in_the_tree: $source/tools/release written"; failures=$((failures + 1)); }
expect out_under_a_file "--out $work/a-file/release: $work/a-file is not a folder" --out "$work/a-file/release"
expect title_too_long "--title: 50 characters; 1 to 45" --title "$(printf 'x%.0s' {1..50})"
expect unknown_option "unknown option --colour" --colour red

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
