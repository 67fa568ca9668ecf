#!/usr/bin/env bash
# Real songs (Debian's bb and pachi-data, fetched at test time into the work
# folder, never kept in the tree) through make-intro with our other content:
# each song goes into the release as s3mconv's very image for INTRO.EXE,
# byte for byte, marked where it needs extended memory; with the DOS
# harness, a release of one that needs it runs on DOSBox. Skipped (77) when
# the packages cannot be fetched.
#   real_songs_test.sh MAKE_INTRO FIXTURES S3MCONV WORK [HARNESS BIN]
set -uo pipefail
make_intro=$1 fixtures=$2 s3mconv=$3 work=$(realpath -m "$4") harness=${5:-} bin=${6:-}
mkdir -p "$work/debs"
for package in bb pachi-data; do
  [ -d "$work/debs/$package" ] && continue
  (cd "$work/debs" && apt-get download "$package" >/dev/null 2>&1) || { echo "skip: apt-get download $package failed"; exit 77; }
  dpkg-deb -x "$(ls "$work/debs/${package}"_*.deb | head -1)" "$work/debs/$package.part" &&
    mv "$work/debs/$package.part" "$work/debs/$package" || exit 1
done

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# PACKAGE FILE MEMORY: every song here goes into INTRO.EXE as s3mconv's very
# image, byte for byte, for conventional memory where it fits there and for
# extended memory where it does not; s3mconv --info, make-intro's summary,
# FILE_ID.DIZ and README.TXT all say which.
while read -r package file memory; do
  [ -n "$package" ] || continue
  song=$work/debs/$package/$file name=$(basename "$file" .s3m)
  rm -rf "$work/out-$name" "$work/$name.bin"
  "$s3mconv" --info --quiet "$song" "$work/$name.bin" >"$work/$name.info" 2>"$work/$name.s3mconv"
  converted=$?
  "$make_intro" --song "$song" --title "$name" --out "$work/out-$name" --build-dir "$work/build" --no-video --no-web \
    >"$work/$name.stdout" 2>"$work/$name.stderr"
  made=$?
  [ "$converted" -eq 0 ] || { fail "$name: s3mconv refused it: $(cat "$work/$name.s3mconv")"; continue; }
  [ "$made" -eq 0 ] || { fail "$name: make-intro refused it: $(cat "$work/$name.stderr")"; continue; }
  "$fixtures" module-of "$work/out-$name/INTRO.EXE" "$work/$name.release.bin" || { fail "$name: no module"; continue; }
  cmp -s "$work/$name.bin" "$work/$name.release.bin" ||
    { fail "$name: the release's module image ($(stat -c %s "$work/$name.release.bin") bytes) is not s3mconv's ($(stat -c %s "$work/$name.bin"))"; continue; }
  # What each of them says of the memory it needs.
  if [ "$memory" = extended ]; then
    marks=("$work/$name.info:INTRO.EXE: needs extended memory"
           "$work/$name.stdout:INTRO.EXE has room for with extended memory"
           "$work/out-$name/FILE_ID.DIZ:of extended memory;"
           "$work/out-$name/README.TXT:does not play without extended memory")
  else
    marks=("$work/$name.info:INTRO.EXE: plays on any PC"
           "$work/$name.stdout:INTRO.EXE: plays on any PC"
           "$work/out-$name/FILE_ID.DIZ:without extended memory);"
           "$work/out-$name/README.TXT:bytes) without any")
  fi
  marked=1
  for mark in "${marks[@]}"; do
    grep -qF "${mark#*:}" "${mark%%:*}" || { fail "$name: $(basename "${mark%%:*}") does not say \"${mark#*:}\""; marked=0; }
  done
  [ "$marked" -eq 1 ] && echo "ok   $name: INTRO.EXE carries s3mconv's $(stat -c %s "$work/$name.bin")-byte image, for $memory memory"
done <<'CASES'
bb usr/share/bb/bb.s3m extended
bb usr/share/bb/bb2.s3m conventional
bb usr/share/bb/bb3.s3m extended
pachi-data usr/share/pachi/music/credits.s3m conventional
pachi-data usr/share/pachi/music/menu.s3m conventional
pachi-data usr/share/pachi/music/stage1.s3m conventional
pachi-data usr/share/pachi/music/stage3.s3m conventional
pachi-data usr/share/pachi/music/stage4.s3m conventional
CASES

# bb.s3m's release on DOS, through the DOS end-to-end harness's cases for a
# song that needs extended memory: under XMS it plays (a length of its own
# keeps the run short), with 1 MB and no extended memory it is refused with
# the one-line message and exit code 8.
if [ -n "$harness" ]; then
  dos=$work/dos-bin title="Big Song"
  rm -rf "$dos" && mkdir -p "$dos"
  if "$make_intro" --song "$work/debs/bb/usr/share/bb/bb.s3m" --title "$title" --length 35 --out "$work/out-dos" \
       --build-dir "$work/build" --no-video --no-web >"$work/dos.stdout" 2>"$work/dos.stderr"; then
    cp "$work/out-dos/INTRO.EXE" "$dos/BIGSONG.EXE"
    # Where the release starts with a line of its own, make-intro names it.
    banner=$(sed -n 's/^make-intro:   INTRO.EXE starts by printing "\(.*\)"$/\1/p' "$work/dos.stdout")
    banner_args=()
    [ -n "$banner" ] && banner_args=(--banner "$banner")
    ln -s "$bin/mzpack" "$dos/mzpack"
    cp "$bin"/*.COM "$bin/EXITCHK.EXE" "$dos/"
    for dos_case in xms-bigsong-realtime-sound raw-bigsong-mem1; do
      python3 "$harness" --bin "$dos" --work "$work/$dos_case" --exit-line "$title" "${banner_args[@]}" "$dos_case" >"$work/$dos_case.log" 2>&1
      case $? in
        0) echo "ok   bb.s3m's release: $(tail -1 "$work/$dos_case.log")" ;;
        77) echo "skip $dos_case: $(tail -1 "$work/$dos_case.log")" ;;
        *) fail "bb.s3m's release, $dos_case: $(tail -20 "$work/$dos_case.log")" ;;
      esac
    done
  else
    fail "bb.s3m's release with --length 35: $(cat "$work/dos.stderr")"
  fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
