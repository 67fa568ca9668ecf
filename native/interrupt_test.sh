#!/usr/bin/env bash
# Renders stopped from outside: SIGINT, SIGTERM or SIGHUP in the middle of a
# run leaves none of its temporary files (the WAV, the video, the trace) and
# no output in their place, and the program ends by that signal.
#   interrupt_test.sh BIN_DIR MODULE_IMAGE
set -uo pipefail
bin=$1
module=$2
source "$(dirname "$0")/../tests/cli_checks.sh"

# interrupted SIGNAL NAME OUTPUT... -- COMMAND...: runs COMMAND in a folder
# of its own, sends SIGNAL once every OUTPUT's temporary is there, and checks
# that the folder is empty afterwards.
interrupted() {
  local signal=$1 name=$2
  shift 2
  local outputs=()
  while [ "$1" != "--" ]; do outputs+=("$1"); shift; done
  shift
  local dir="$work/$name-$signal"
  mkdir "$dir"
  # Started under job control: a script's background job would otherwise
  # start with SIGINT ignored.
  set -m
  (cd "$dir" && exec "$@") 2>"$dir.stderr" &
  local pid=$!
  set +m
  local ready=0
  for _ in $(seq 600); do
    ready=1
    for o in "${outputs[@]}"; do compgen -G "$dir/$o.tmp*" >/dev/null || ready=0; done
    [ "$ready" -eq 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$ready" -ne 1 ]; then
    fail "$name: the temporaries of ${outputs[*]} never appeared: $(ls "$dir") $(cat "$dir.stderr")"
    kill "$pid" 2>/dev/null
    wait "$pid"
    return
  fi
  kill "-$signal" "$pid"
  { wait "$pid"; } 2>/dev/null  # the shell's own word on the signal
  local got=$?
  local expected=$((128 + $(kill -l "$signal")))
  [ "$got" -eq "$expected" ] || fail "$name, SIG$signal: exited $got, expected $expected (ended by the signal)"
  [ -z "$(ls -A "$dir")" ] || fail "$name, SIG$signal: left $(ls -A "$dir" | tr '\n' ' ')"
}

for signal in INT TERM HUP; do
  interrupted "$signal" module_render long.wav -- "$bin/module-render" --seconds 3600 "$module" long.wav
  interrupted "$signal" intro_render_mp4 intro.mp4 intro.trace intro.wav -- \
    "$bin/intro-render" --video intro.mp4 --trace intro.trace --wav intro.wav
  interrupted "$signal" intro_render_mkv intro.mkv -- "$bin/intro-render" --video intro.mkv
done

finish "interrupted renders"
