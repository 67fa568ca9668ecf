#!/usr/bin/env bash
# ./run's command line and its browser start: a wrong option prints the usage
# at once, before anything is set up or built; --web opens Chromium with the
# flags it needs (no sandbox only as root) or says why nothing opened.
#   run_test.sh SOURCE_DIR
set -uo pipefail
src=$1
source "$src/tests/cli_checks.sh"

# expect_usage CODE TEXT ARGS...: ./run exits CODE at once with TEXT and the
# usage, and set-up never started.
expect_usage() {
  local code=$1 text=$2
  shift 2
  expect_error "$code" "$text" -- "$src/run" "$@"
  grep -q "^usage: ./run" "$work/stderr" "$work/stdout" || fail "./run $*: no usage"
  grep -q "^setup:" "$work/stderr" && fail "./run $*: set-up started"
}
expect_usage 2 "run: unknown option --nativ" --nativ
expect_usage 2 "run: unknown option -x" --headless -x
expect_usage 2 "run: --native and --web exclude each other" --native --web
"$src/run" --help >"$work/stdout" 2>"$work/stderr" || fail "./run --help exited non-zero"
grep -q "^usage: ./run" "$work/stdout" || fail "./run --help printed no usage"
grep -q "^setup:" "$work/stderr" && fail "./run --help started set-up"
DISPLAY= expect_error 2 "--all-frames is for the headless render" -- "$src/run" --all-frames --video
DISPLAY= expect_error 2 "options after -- go to intro-play (--native), intro-render (--video) or make-intro (--make)" -- "$src/run" -- --scale 2
grep -q "^setup:" "$work/stderr" && fail "a refused combination started set-up"

# --web against a page of one file, with a chromium of our own that records
# how it was started; `browser` is what it does then.
mkdir -p "$work/build/web" "$work/path"
echo "<title>page</title>" >"$work/build/web/index.html"
cat >"$work/path/chromium" <<'SH'
#!/bin/sh
echo "$@" >"$BROWSER_ARGS"
[ "$BROWSER" = fail ] && exit 1
sleep 5
SH
chmod +x "$work/path/chromium"
# web_lines DISPLAY BROWSER: the first two lines ./run --web prints.
web_lines() {
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  : >"$work/web_out"
  DISPLAY=$1 WAYLAND_DISPLAY= BROWSER=$2 BROWSER_ARGS="$work/args" BUILD_DIR="$work/build" OUT_DIR="$work/out" WEB_PORT=$port \
    PATH="$work/path:$PATH" "$src/scripts/show.sh" --web >"$work/web_out" 2>&1 &
  local show=$!
  for _ in $(seq 100); do
    [ "$(wc -l <"$work/web_out")" -ge 2 ] && break
    sleep 0.1
  done
  kill "$show" 2>/dev/null  # it takes its server down itself
  wait "$show" 2>/dev/null
  cat "$work/web_out"
}
web_lines "" started | grep -q "no display (DISPLAY is not set), so no browser was opened: open http://127.0.0.1:" ||
  fail "--web without a display: $(cat "$work/web_out")"
rm -f "$work/args"
web_lines :99 started | grep -q "opened it in Chromium" || fail "--web: $(cat "$work/web_out")"
if [ "$(id -u)" -eq 0 ]; then
  grep -q -- "--no-sandbox --user-data-dir=" "$work/args" || fail "as root chromium got: $(cat "$work/args")"
else
  grep -q -- "--no-sandbox" "$work/args" && fail "chromium got --no-sandbox although not root"
fi
grep -q "http://127.0.0.1:[0-9]*/" "$work/args" || fail "chromium was not given the address: $(cat "$work/args")"
web_lines :99 fail | grep -q "Chromium did not start (its messages: $work/out/chromium.log): open http://127.0.0.1:" ||
  fail "--web with a browser that fails: $(cat "$work/web_out")"

finish "./run"
