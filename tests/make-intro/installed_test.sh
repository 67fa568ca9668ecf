#!/usr/bin/env bash
# make-intro from an installed copy (cmake --install into a prefix of its
# own): our content alone gives our very INTRO.EXE, and a release of one's
# own is made, with nothing of the source or build tree in reach by name.
#   installed_test.sh BUILD_DIR FIXTURES WORK
set -uo pipefail
build=$1 fixtures=$2 work=$(realpath -m "$3")
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
for f in bin/make-intro bin/intro-render share/kesto-intro/intro-program.exe share/kesto-intro/INTRO.EXE; do
  [ -f "$work/prefix/$f" ] || fail "the prefix has no $f"
done
# Moved after installing: a copy that found its parts by the build's paths breaks here.
mv "$work/prefix" "$work/moved"
export HOME=$work/home

"$work/moved/bin/make-intro" --no-video --no-web --out "$work/ours" >"$work/ours.out" 2>&1 \
  && ok "our release from the installed copy" || fail "our release: $(cat "$work/ours.out")"
cmp -s "$work/ours/INTRO.EXE" "$build/bin/INTRO.EXE" && ok "its INTRO.EXE is ours, byte for byte" \
  || fail "its INTRO.EXE differs from $build/bin/INTRO.EXE"
[ -f "$HOME/.cache/make-intro/.make-intro-build" ] && ok "its build folder is in the user's cache" \
  || fail "no build folder in $HOME/.cache/make-intro"

"$fixtures" photo "$work/photo.jpg" 640 400 || exit 1
"$work/moved/bin/make-intro" --picture "$work/photo.jpg" --caption "own words" --out "$work/own" >"$work/own.out" 2>&1 \
  && ok "a release of one's own content" || fail "a release of one's own: $(cat "$work/own.out")"
for f in INTRO.EXE OWNWORDS.ZIP intro.mp4 poster.png FILE_ID.DIZ README.TXT; do
  [ -s "$work/own/$f" ] || fail "the release has no $f: $(ls "$work/own")"
done
"$fixtures" module-of "$work/own/INTRO.EXE" "$work/own.bin" && ! cmp -s "$work/own/INTRO.EXE" "$build/bin/INTRO.EXE" \
  && ok "its INTRO.EXE carries a content block of its own" || fail "its INTRO.EXE has no content block"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
