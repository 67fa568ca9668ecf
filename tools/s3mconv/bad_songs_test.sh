#!/usr/bin/env bash
# Every song of the converter's bad-song table refused by each tool that
# takes a song, with exit 1 and one line naming the file with its words.
#   bad_songs_test.sh BIN_DIR
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
"$bin/s3m-bad-songs" "$work" || { echo "FAIL: s3m-bad-songs"; exit 1; }
# refused NAME WORDS COMMAND...
refused() {
  local name=$1 words=$2
  shift 2
  "$@" >"$work/stdout" 2>"$work/stderr"
  local got=$?
  [ "$got" -eq 1 ] || fail "$name: $1 exited $got: $(head -c 300 "$work/stderr")"
  [ "$(wc -l <"$work/stderr")" -eq 1 ] || fail "$name: $1 did not say one line: $(head -c 300 "$work/stderr")"
  grep -qF -- "$name: " "$work/stderr" || fail "$name: $1 did not name the file: $(head -c 300 "$work/stderr")"
  grep -qF -- "$words" "$work/stderr" || fail "$name: $1 did not say '$words': $(head -c 300 "$work/stderr")"
}
cases=0
while IFS=$'\t' read -r name words; do
  file=$work/$name
  refused "$name" "$words" "$bin/s3mconv" "$file" "$work/out.bin"
  [ -e "$work/out.bin" ] && fail "$name: s3mconv wrote its output"
  refused "$name" "$words" "$bin/make-intro" --song "$file" --out "$work/release" --build-dir "$work/build"
  [ -e "$work/release" ] && fail "$name: make-intro wrote a release"
  cases=$((cases + 1))
done <"$work/refusals.txt"
[ "$cases" -gt 0 ] || fail "the table is empty"
echo "$cases bad songs, $failures failures"
[ "$failures" -eq 0 ]
