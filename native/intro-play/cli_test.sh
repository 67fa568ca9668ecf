#!/usr/bin/env bash
# Command-line checks of intro-play that need no display: bad options and
# files fail with a message naming them, before any window opens.
#   cli_test.sh INTRO_PLAY
set -uo pipefail
play=$1
source "$(dirname "$0")/../../tests/cli_checks.sh"
# No display: a case that got as far as opening a window fails at once.
export DISPLAY= SDL_VIDEODRIVER=none

"$play" --help >"$work/help" || fail "--help failed"
for option in --aspect --scale --gus --env --module --keys --freeze-at --write-mix --write-keys --stats; do
  grep -q -- "$option" "$work/help" || fail "--help does not mention $option"
done

expect_error 2 "--aspect: '5:4' is neither 1:1 nor 4:3" -- "$play" --aspect 5:4
expect_error 2 "--scale: give 1 to 8" -- "$play" --scale 0
expect_error 2 "--scale: give 1 to 8" -- "$play" --scale 9
expect_error 2 "unknown option --frames" -- "$play" --frames all
expect_error 2 "--gus: 'x' is neither 'none' nor BASE,KB" -- "$play" --gus x
expect_error 2 "--write-mix given twice" -- "$play" --write-mix a --write-mix b
printf 'not a module' >"$work/bad.mod"
expect_error 1 "$work/bad.mod" -- "$play" --module "$work/bad.mod"
expect_error 1 "$work/missing.mod" -- "$play" --module "$work/missing.mod"
# Outputs that could not be written at the end are refused at the start.
expect_error 1 "$work/none/mix.wav: No such file or directory" -- "$play" --write-mix "$work/none/mix.wav"
expect_error 1 "$work/none/keys.txt: No such file or directory" -- "$play" --write-keys "$work/none/keys.txt"
expect_error 1 "is given for both --write-mix and --write-keys" -- "$play" --write-mix "$work/o" --write-keys "$work/o"
[ -e "$work/o" ] && fail "a refused start left $work/o behind"

finish intro-play
