#!/usr/bin/env bash
# A release into a folder on a full disk (a small tmpfs): the run fails with
# one line and leaves the earlier release exactly as it was, record and all,
# with nothing of the new one. Skipped (77) where a tmpfs cannot be mounted.
#   full_disk_test.sh MAKE_INTRO WORK
set -uo pipefail
make_intro=$1 work=$(realpath -m "$2")
disk=$work/disk
mkdir -p "$disk"
mountpoint -q "$disk" && umount "$disk"
mount -t tmpfs -o size=700k tmpfs "$disk" 2>/dev/null || { echo "skip: cannot mount a tmpfs here"; exit 77; }
trap 'umount "$disk"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$make_intro" --no-video --no-web --title "First" --out "$disk/release" --build-dir "$work/build" >"$work/first.out" 2>&1 \
  || { cat "$work/first.out"; echo "FAIL the first release did not fit"; exit 1; }
before=$(cd "$disk/release" && ls -lA --time-style=full-iso && md5sum .make-intro-files ./*)
# Room left for less than the next INTRO.EXE.
head -c $(( ($(df -k --output=avail "$disk" | tail -1) - 100) * 1024 )) /dev/zero >"$disk/filler"
"$make_intro" --no-video --no-web --title "Second" --out "$disk/release" --build-dir "$work/build" \
  >"$work/second.out" 2>"$work/second.err"
rc=$?
[ "$rc" -eq 1 ] && [ "$(wc -l <"$work/second.err")" -eq 1 ] && grep -qF "the release folder is as it was" "$work/second.err" \
  && echo "ok   the run on a full disk fails in one line: $(cat "$work/second.err")" \
  || fail "the run on a full disk: exit $rc: $(cat "$work/second.err")"
[ "$before" = "$(cd "$disk/release" && ls -lA --time-style=full-iso && md5sum .make-intro-files ./*)" ] \
  && echo "ok   the earlier release is as it was" || fail "the release folder changed: $(ls -lA "$disk/release")"

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
