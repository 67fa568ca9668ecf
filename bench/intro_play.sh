#!/usr/bin/env bash
# intro-play in real time, the whole intro, as a user runs it: a private Xvfb
# server, the window at its default size, an audio device. Reports its CPU use
# (all its threads, from its own rusage), the audio latency (the most frames
# waiting in the ring right after the emulation fed it, plus the device's
# buffer) and the underruns over the whole run, against the targets: at most
# 10 % of one core, at most 50 ms, none. The X server's own CPU time (the
# display's work, outside intro-play) is shown beside it.
#
#   bench/intro_play.sh [BUILD_DIR] [AUDIO_DRIVER] [INTRO_PLAY_OPTIONS...]
#       (defaults: build, dummy; e.g. ... dummy --scale 5 --aspect 4:3 for a
#       1600 x 1200 window on a 1920 x 1200 screen)
#
# AUDIO_DRIVER is an SDL audio driver: dummy and disk take the mix at the
# device's rate from a thread, as a sound card does; alsa or pulseaudio where
# the machine has one.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$(dirname "$here")/build}
driver=${2:-dummy}
shift $(($# < 2 ? $# : 2))
play=$build/bin/intro-play
[[ -x $play ]] || { echo "intro_play: $play not built" >&2; exit 1; }
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "intro_play: $tool not installed" >&2; exit 1; }
done

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
display=:$(head -1 "$work/display")

# utime + stime of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
server_before=$(cpu_ticks $xvfb)
status=0
DISPLAY=$display SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE=/dev/null "$play" --stats "$@" 2>"$work/log" || status=$?
server_ticks=$(( $(cpu_ticks $xvfb) - server_before ))
grep '^intro-play:' "$work/log"

python3 - "$work/log" "$server_ticks" "$(getconf CLK_TCK)" "$status" <<'PY'
import re, sys
log = open(sys.argv[1]).read()
server_ticks, hz, status = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
cpu = re.search(r"CPU ([\d.]+) s over ([\d.]+) s wall: ([\d.]+) %", log)
audio = re.search(r"(\d+) underruns .* latency at most ([\d.]+) ms", log)
if not cpu or status != 0:
    sys.exit(f"intro_play: the run failed (exit code {status})")
wall = float(cpu.group(2))
print(f"CPU use:   {float(cpu.group(3)):.1f} % of one core (target <= 10 %); "
      f"the X server besides: {100.0 * server_ticks / hz / wall:.1f} %")
if audio:
    print(f"latency:   at most {float(audio.group(2)):.1f} ms (target <= 50 ms)")
    print(f"underruns: {audio.group(1)} over the whole run (target 0)")
else:
    print("audio:     no device opened (paced by the wall clock)")
PY
