#!/usr/bin/env bash
# Shows the intro once ./run has built it. With a display, INTRO.EXE runs in a
# DOSBox window with sound, or with --native the same program runs on our
# emulated PC in a window of its own (intro-play), or with --web in a browser
# page served from localhost; without a display (or with
# --headless) it is rendered on the emulated PC into out/: frames, a contact
# sheet of the timeline, the audio and the console output. --video renders
# out/intro.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/run_options.sh
parse_run_options "$@"

# Opens the page in Chromium (Debian's, installed by the set-up), or says why
# nothing opened. As root Chromium starts only without its sandbox, and then
# with a profile of its own, apart from the user's.
open_browser() {
  local url=$1
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "show: no display (DISPLAY is not set), so no browser was opened: open $url in one"
    return
  fi
  if ! command -v chromium >/dev/null; then
    echo "show: chromium is not installed (scripts/setup.sh installs it), so no browser was opened: open $url in one"
    return
  fi
  local flags=(--new-window)
  if [ "$(id -u)" -eq 0 ]; then
    mkdir -p "$out/chromium-profile"
    flags+=(--no-sandbox "--user-data-dir=$(cd "$out/chromium-profile" && pwd)")
  fi
  mkdir -p "$out"
  chromium "${flags[@]}" "$url" >"$out/chromium.log" 2>&1 &
  local browser=$!
  sleep 2
  if kill -0 "$browser" 2>/dev/null; then
    echo "show: opened it in Chromium${flags[1]:+ (as root: without its sandbox, profile $out/chromium-profile)}"
  elif wait "$browser"; then
    echo "show: handed it to a running Chromium"
  else
    echo "show: Chromium did not start (its messages: $out/chromium.log): open $url in a browser"
  fi
}

bin=${BUILD_DIR:-build}/bin  # BUILD_DIR: another build tree than build/
out=${OUT_DIR:-out}  # OUT_DIR: another folder for what it makes than out/

if [ "$mode" = make ]; then
  # From the folder ./run was started in, so that relative paths are the user's.
  make_intro=$(cd "$bin" && pwd)/make-intro
  cd "${RUN_CALLER_DIR:-.}"
  exec "$make_intro" "${play_options[@]}"
fi

if [ "$mode" = video ]; then
  if [ ! -x "$bin/intro-render" ]; then
    echo "show: $bin/intro-render is missing; build first (./run builds it)" >&2
    exit 1
  fi
  mkdir -p "$out"
  echo "show: rendering the intro on the emulated PC into $out/intro.mp4" >&2
  "$bin/intro-render" --video "$out/intro.mp4" "${play_options[@]}"
  echo
  echo "The intro as a video: $out/intro.mp4 (plays in browsers and media players)"
  exit 0
fi

if [ "$mode" = native ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "show: --native needs a display (DISPLAY is not set)" >&2
    exit 1
  fi
  if [ ! -x "$bin/intro-play" ]; then
    echo "show: $bin/intro-play is missing; build first (./run builds it)" >&2
    exit 1
  fi
  echo "show: starting $bin/intro-play (ESC ends the intro; F11 or Alt+Enter: fullscreen)" >&2
  exec "$bin/intro-play" "${play_options[@]}"
fi

if [ "$mode" = web ]; then
  page=${BUILD_DIR:-build}/web
  if [ ! -f "$page/index.html" ]; then
    echo "show: $page/index.html is missing; build first (./run builds it with emscripten)" >&2
    exit 1
  fi
  port=${WEB_PORT:-8000}
  url="http://127.0.0.1:$port/"
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$page" >/dev/null 2>&1 &
  server=$!
  trap 'kill "$server" 2>/dev/null' EXIT
  sleep 0.5
  if ! kill -0 "$server" 2>/dev/null; then
    echo "show: cannot serve on port $port (in use?); WEB_PORT=... picks another" >&2
    exit 1
  fi
  echo "show: the web page is at $url (Ctrl-C stops the server)"
  open_browser "$url"
  wait "$server"
  exit 0
fi

if [ "$mode" = dosbox ]; then
  if [ ! -f "$bin/INTRO.EXE" ]; then
    echo "show: $bin/INTRO.EXE is missing; build first (./run builds it)" >&2
    exit 1
  fi
  # INTRO.EXE on a DOSBox PC fast enough for a frame every retrace (10000
  # cycles is the measured least), with the card at 240h
  # (DOSBox sets ULTRASND=240,3,3,5,5 itself).
  conf_dir=$out/dosbox
  mkdir -p "$conf_dir"
  exe_dir=$(cd "$bin" && pwd)
  cat >"$conf_dir/intro.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
captures=$(cd "$conf_dir" && pwd)
[cpu]
core=auto
cputype=auto
cycles=fixed 12500
[mixer]
rate=44100
[gus]
gus=true
gusbase=240
gusirq=5
gusdma=3
[speaker]
pcspeaker=false
[autoexec]
mount c "$exe_dir"
c:
INTRO.EXE
exit
CONF
  echo "show: starting $bin/INTRO.EXE in DOSBox (ESC ends it early; config $conf_dir/intro.conf)" >&2
  exec dosbox -conf "$conf_dir/intro.conf" -noconsole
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
