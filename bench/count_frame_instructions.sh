#!/usr/bin/env bash
# Counts the instructions of one frame per timeline phase under callgrind, as
# the frame loop builds and shows it, and checks the blob-phase frame against
# a budget. Then shows the blob-phase frame's work step by step.
#   bench/count_frame_instructions.sh PATH/TO/frame_instructions [BUDGET (default 250000)]
set -euo pipefail
usage="usage: $0 PATH/TO/frame_instructions [BUDGET (default 250000)]"
if [[ "${1:-}" == "--help" ]]; then echo "$usage"; exit 0; fi
if [[ $# -lt 1 || $# -gt 2 ]]; then echo "$usage" >&2; exit 2; fi
tool=$1
budget=${2:-250000}
[[ "$budget" =~ ^[0-9]+$ ]] || { echo "$0: budget '$budget' is not a whole number" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "$0: valgrind is not installed" >&2; exit 1; }
[[ -x "$tool" ]] || { echo "$0: $tool is not an executable" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs the tool under callgrind; prints "part count, ..." and sets $total.
count() {
  rm -f "$work"/callgrind.out*
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$tool" "$@" 2>"$work/log" ||
    { cat "$work/log" >&2; exit 1; }
  total=0 parts=""
  # One dump per part, numbered in order; the file without a number is the program's end.
  for dump in $(ls "$work"/callgrind.out.* | sort -t. -k3 -n); do
    part=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
    [[ -n "$part" ]] || continue
    n=$(sed -n 's/^summary: //p' "$dump")
    parts+=" $part $n,"
    total=$((total + n))
  done
}

for phase in full_picture:0x1000 fade_in:0x4800 full_picture_again:0x5800 blob_spiral:0x8000; do
  name=${phase%%:*} tick=${phase#*:}
  count "$tick"
  echo "$name ($tick):$parts frame $total"
done
frame=$total
count 0x8000 --steps
echo "blob_spiral steps alone:$parts"
echo "a blob-phase frame: $frame instructions (budget $budget)"
if ((frame > budget)); then
  echo "$0: a blob-phase frame takes $frame instructions, over the budget of $budget" >&2
  exit 1
fi
