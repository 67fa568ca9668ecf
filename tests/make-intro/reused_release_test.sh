#!/usr/bin/env bash
# A release folder used again holds exactly the new release: what the earlier
# make-intro run wrote and this one does not is removed (the old title's
# archive), the user's own files stay. A run whose build folder or release
# folder another run holds is refused with one line naming the folder, and
# writes nothing; a stopped run stops what it started first; the video is
# kept for the same content.
# The build folder is kept between runs of the test.
set -uo pipefail
make_intro=$1 work=$(realpath -m "$2")
release=$work/release build=$work/build
rm -rf "$release" "$work/video" && mkdir -p "$release" "$build"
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

# intro.mp4 is rendered again only for other content: the same content
# again keeps the video it made.
run_video() { "$make_intro" --title "$1" --out "$work/video" --build-dir "$build" --no-web; }
run_video "Kept" >"$work/kept1.out" 2>&1 && cp "$work/video/intro.mp4" "$work/kept.mp4" &&
  run_video "Kept" >"$work/kept2.out" 2>&1 && run_video "Other" >"$work/kept3.out" 2>&1 \
  || fail "the video releases were not made: $(cat "$work"/kept*.out)"
kept="the content is unchanged, so is the video"
if ! grep -qF "$kept" "$work/kept1.out" && grep -qF "$kept" "$work/kept2.out" && ! grep -qF "$kept" "$work/kept3.out"; then
  ok "intro.mp4 kept for the same content, rendered for other content"
else
  fail "intro.mp4 kept: $(grep -cF "$kept" "$work/kept1.out" "$work/kept2.out" "$work/kept3.out" | tr '\n' ' ')"
fi

# Another run writing into the release folder: refused the same way.
flock "$release" "$make_intro" --title "Third" --out "$release" --build-dir "$build" --no-video --no-web \
  >"$work/out_locked.out" 2>"$work/out_locked.err"
rc=$?
if [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/out_locked.err")" -eq 1 ] &&
   grep -qF "make-intro: release folder $release: another make-intro run is writing there" "$work/out_locked.err"; then
  ok "a second run on a held release folder is refused: $(cat "$work/out_locked.err")"
else
  fail "a run on a held release folder: exit $rc: $(cat "$work/out_locked.err")"
fi
[ "$before" = "$(cd "$release" && ls -lA --time-style=full-iso)" ] && ok "that run changed no release file either" \
  || fail "the run refused on the release folder changed it"

# A stop signal while it renders: the render is stopped and waited for before
# make-intro ends (as the signal ends it) and gives back its folders; the
# release folder stays as it was.
for signal in TERM INT HUP; do
  "$make_intro" --title "Stopped" --out "$release" --build-dir "$build" --no-web >"$work/stop.out" 2>"$work/stop.err" &
  pid=$!
  for _ in $(seq 600); do grep -q "rendering" "$work/stop.out" && break; sleep 0.1; done
  sleep 0.3
  kill -s "$signal" "$pid"
  wait "$pid"
  rc=$?
  number=$(kill -l "$signal")
  left=$(pgrep -f -- "$build" | tr '\n' ' ')
  if [ "$rc" -eq $((128 + number)) ] && grep -qF "stopped by SIG$signal" "$work/stop.err" && [ -z "$left" ] &&
     flock -n "$build" true && flock -n "$release" true; then
    ok "SIG$signal: exit $rc, nothing of it left running, its folders free: $(cat "$work/stop.err")"
  else
    fail "SIG$signal: exit $rc, still running: '$left': $(tail -2 "$work/stop.out") $(cat "$work/stop.err")"
    [ -n "$left" ] && kill $left
  fi
  [ "$before" = "$(cd "$release" && ls -lA --time-style=full-iso)" ] && ok "SIG$signal: the release folder is as it was" \
    || fail "SIG$signal: the stopped run changed the release folder: $(ls -A "$release")"
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
