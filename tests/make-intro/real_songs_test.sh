#!/usr/bin/env bash
# Real songs (Debian's bb and pachi-data, fetched at test time into the work
# folder, never kept in the tree) through make-intro with our other content:
# each song s3mconv fits into INTRO.EXE goes into the release as s3mconv's
# very image, byte for byte; each it refuses make-intro refuses with the same
# numbers. Skipped (77) when the packages cannot be fetched.
#   real_songs_test.sh MAKE_INTRO FIXTURES S3MCONV WORK
set -uo pipefail
make_intro=$1 fixtures=$2 s3mconv=$3 work=$(realpath -m "$4")
mkdir -p "$work/debs"
for package in bb pachi-data; do
  [ -d "$work/debs/$package" ] && continue
  (cd "$work/debs" && apt-get download "$package" >/dev/null 2>&1) || { echo "skip: apt-get download $package failed"; exit 77; }
  dpkg-deb -x "$(ls "$work/debs/${package}"_*.deb | head -1)" "$work/debs/$package.part" &&
    mv "$work/debs/$package.part" "$work/debs/$package" || exit 1
done

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# PACKAGE FILE: fits (make-intro embeds s3mconv's image) or refused (both
# refuse it, by the same numbers).
while read -r package file expected; do
  [ -n "$package" ] || continue
  song=$work/debs/$package/$file name=$(basename "$file" .s3m)
  rm -rf "$work/out-$name" "$work/$name.bin"
  "$s3mconv" --quiet "$song" "$work/$name.bin" 2>"$work/$name.s3mconv"
  converted=$?
  "$make_intro" --song "$song" --title "$name" --out "$work/out-$name" --build-dir "$work/build" --no-video --no-web \
    >"$work/$name.stdout" 2>"$work/$name.stderr"
  made=$?
  case $expected in
    fits)
      [ "$converted" -eq 0 ] || { fail "$name: s3mconv refused it: $(cat "$work/$name.s3mconv")"; continue; }
      [ "$made" -eq 0 ] || { fail "$name: make-intro refused it: $(cat "$work/$name.stderr")"; continue; }
      "$fixtures" module-of "$work/out-$name/INTRO.EXE" "$work/$name.release.bin" || { fail "$name: no module"; continue; }
      if cmp -s "$work/$name.bin" "$work/$name.release.bin"; then
        echo "ok   $name: INTRO.EXE carries s3mconv's $(stat -c %s "$work/$name.bin")-byte image"
      else
        fail "$name: the release's module image ($(stat -c %s "$work/$name.release.bin") bytes) is not s3mconv's ($(stat -c %s "$work/$name.bin"))"
      fi ;;
    refused)
      reason=$(sed -n 's/.*\(image: [0-9]* bytes, but there is room for [0-9]*\).*/\1/p' "$work/$name.s3mconv")
      if [ "$converted" -ne 0 ] && [ -n "$reason" ] && [ "$made" -eq 1 ] && grep -qF "$reason" "$work/$name.stderr" &&
         [ ! -e "$work/out-$name" ]; then
        echo "ok   $name: both refuse it: $reason"
      else
        fail "$name: s3mconv exit $converted ($(cat "$work/$name.s3mconv")), make-intro exit $made ($(cat "$work/$name.stderr"))"
      fi ;;
  esac
done <<'CASES'
bb usr/share/bb/bb.s3m refused
bb usr/share/bb/bb2.s3m fits
bb usr/share/bb/bb3.s3m refused
pachi-data usr/share/pachi/music/credits.s3m fits
pachi-data usr/share/pachi/music/menu.s3m fits
pachi-data usr/share/pachi/music/stage1.s3m fits
pachi-data usr/share/pachi/music/stage3.s3m fits
pachi-data usr/share/pachi/music/stage4.s3m fits
CASES

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
