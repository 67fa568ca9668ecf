#!/usr/bin/env bash
# A release folder used again holds exactly the new release: what the earlier
# make-intro run wrote and this one does not is removed (the old title's
# archive), the user's own files stay. A run whose build folder another run
# holds is refused with one line naming the folder, and writes nothing.
# The build folder is kept between runs of the test.
set -uo pipefail
make_intro=$1 work=$(realpath -m "$2")
release=$work/release build=$work/build
rm -rf "$release" && mkdir -p "$release" "$build"
echo "mine" > "$release/notes.txt"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }
# run TITLE: a quick release into $release with that title
run() { "$make_intro" --title "$1" --out "$release" --build-dir "$build" --no-video --no-web; }

run "First Light" >"$work/first.out" 2>&1 || { cat "$work/first.out"; fail "the first release was not made"; exit 1; }
[ -f "$release/FIRSTLIG.ZIP" ] && ok "the first release has FIRSTLIG.ZIP" || fail "no FIRSTLIG.ZIP: $(ls "$release")"

run "Second Wind" >"$work/second.out" 2>&1 || { cat "$work/second.out"; fail "the second release was not made"; exit 1; }
listing=$(cd "$release" && ls -A | tr '\n' ' ')
expected=".make-intro-files FILE_ID.DIZ INTRO.EXE README.TXT SECONDWI.ZIP notes.txt poster.png "
[ "$listing" = "$expected" ] && ok "the second release holds exactly its files and the user's" \
  || fail "the second release holds: $listing (expected $expected)"
grep -qF "removed from the earlier release: FIRSTLIG.ZIP" "$work/second.out" && ok "it says what it removed" \
  || fail "no line on what was removed: $(cat "$work/second.out")"
grep -q "Second Wind" "$release/FILE_ID.DIZ" && ok "FILE_ID.DIZ is the second release's" || fail "FILE_ID.DIZ is stale"

# Another run holds the build folder's lock (as flock(1) holds it here).
before=$(cd "$release" && ls -lA --time-style=full-iso)
flock "$build" "$make_intro" --title "Third" --out "$release" --build-dir "$build" --no-video --no-web \
  >"$work/locked.out" 2>"$work/locked.err"
rc=$?
lines=$(wc -l <"$work/locked.err")
if [ "$rc" -eq 1 ] && [ "$lines" -eq 1 ] &&
   grep -qF "make-intro: build folder $build: another make-intro run is building there" "$work/locked.err"; then
  ok "a second run on a held build folder is refused: $(cat "$work/locked.err")"
else
  fail "a run on a held build folder: exit $rc, $lines error lines: $(cat "$work/locked.err")"
fi
[ "$before" = "$(cd "$release" && ls -lA --time-style=full-iso)" ] && ok "the refused run changed no release file" \
  || fail "the refused run changed the release folder"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
