#!/usr/bin/env bash
# Shows the intro once ./run has built it. With a display, the intro is meant
# to run in DOSBox; without one (or with --headless) it is rendered on the
# emulated PC into out/: frames, a contact sheet of the timeline, the audio
# and the console output.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'TEXT'
usage: ./run [--headless] [--all-frames] [--help]

  --headless     render into out/ even when a display is available
  --all-frames   write every frame shown (about 2,200 PNGs), not only one
                 every 400h ticks; the contact sheet is thinned from them
TEXT
}

headless=0
all_frames=0
for arg in "$@"; do
  case "$arg" in
    --headless) headless=1 ;;
    --all-frames) all_frames=1 ;;
    --help|-h) usage; exit 0 ;;
    *) echo "show: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
done

bin=${BUILD_DIR:-build}/bin  # BUILD_DIR: another build tree than build/
out=out

if [ "$headless" -eq 0 ] && [ -n "${DISPLAY:-}" ]; then
  # Starting INTRO.EXE in a DOSBox window belongs here once the DOS build exists.
  if [ -f "$bin/INTRO.EXE" ]; then
    echo "show: $bin/INTRO.EXE is built, but starting it in DOSBox is not wired up yet;" >&2
  else
    echo "show: a display is available, but there is no $bin/INTRO.EXE to run in DOSBox yet;" >&2
  fi
  echo "show: rendering on the emulated PC instead (./run --headless does this directly)." >&2
fi

for tool in intro-render contact-sheet; do
  if [ ! -x "$bin/$tool" ]; then
    echo "show: $bin/$tool is missing; build first (./run builds it)" >&2
    exit 1
  fi
done

mkdir -p "$out/frames"
rm -f "$out"/frames/frame_*.png "$out/contact_sheet.png" "$out/console.txt"

if [ "$all_frames" -eq 1 ]; then
  frames=all
else
  # One frame every 400h ticks over the whole timeline (0 to 0CA80h): four
  # or more in each phase, sixteen across the fade-in.
  frames=$(for ((t = 0; t < 0xCA80; t += 0x400)); do printf '%X,' "$t"; done)
  frames=${frames%,}
fi

echo "show: rendering the intro on the emulated PC into $out/" >&2
set +e
"$bin/intro-render" --out "$out/frames" --frames "$frames" --wav "$out/intro.wav"
status=$?
set -e
if [ -f "$out/frames/console.txt" ]; then mv -f "$out/frames/console.txt" "$out/console.txt"; fi
if [ "$status" -ne 0 ]; then
  echo "show: intro-render ended with exit code $status" >&2
  exit "$status"
fi

shopt -s nullglob
frame_files=("$out"/frames/frame_*.png)
shopt -u nullglob
if [ "${#frame_files[@]}" -eq 0 ]; then
  echo "show: no frames were rendered" >&2
  exit 1
fi
"$bin/contact-sheet" --tiles 54 --columns 6 --out "$out/contact_sheet.png" "${frame_files[@]}"

echo
echo "The intro, rendered headless:"
echo "  contact sheet:  $out/contact_sheet.png (the timeline, each tile labelled with its tick)"
echo "  frames:         $out/frames/ (${#frame_files[@]} full-size PNGs, frame_<tick in hex>.png)"
echo "  audio:          $out/intro.wav"
echo "  console output: $out/console.txt"
echo "Phases: full picture 0-3FFFh, fade-in 4000h-4FFFh, full picture 5000h-5FFFh, blob spiral 6000h-CA7Fh."
