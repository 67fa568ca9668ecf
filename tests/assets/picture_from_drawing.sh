#!/usr/bin/env bash
# Checks that the drawing program still makes the committed picture.
#   picture_from_drawing.sh PICDRAW PICENC COMMITTED_BIN
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$1" "$work/background.png" >/dev/null
"$2" "$work/background.png" "$work/background.bin" >/dev/null
cmp -s "$work/background.bin" "$3" ||
  { echo "$3 differs from what picdraw draws now: regenerate assets/src/background.png and it" >&2; exit 1; }
