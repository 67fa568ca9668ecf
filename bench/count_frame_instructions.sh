#!/usr/bin/env bash
# Counts the instructions of one frame per timeline phase under callgrind,
# step by step, and checks the blob-phase frame against a budget: the whole
# frame's, or with STEP names the sum of those steps only.
#   bench/count_frame_instructions.sh PATH/TO/frame_instructions [BUDGET [STEP...]]
set -euo pipefail
usage="usage: $0 PATH/TO/frame_instructions [BUDGET (default 250000) [STEP...]]"
if [[ "${1:-}" == "--help" ]]; then echo "$usage"; exit 0; fi
if [[ $# -lt 1 ]]; then echo "$usage" >&2; exit 2; fi
tool=$1
budget=${2:-250000}
shift $(($# >= 2 ? 2 : 1))
budget_steps=("$@")
[[ "$budget" =~ ^[0-9]+$ ]] || { echo "$0: budget '$budget' is not a whole number" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "$0: valgrind is not installed" >&2; exit 1; }
[[ -x "$tool" ]] || { echo "$0: $tool is not an executable" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
checked=0
for phase in full_picture:0x1000 fade_in:0x4800 full_picture_again:0x5800 blob_spiral:0x8000; do
  name=${phase%%:*} tick=${phase#*:}
  rm -f "$work"/callgrind.out*
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$tool" "$tick" 2>"$work/log" ||
    { cat "$work/log" >&2; exit 1; }
  total=0 selected=0
  line="$name ($tick):"
  # One dump per step, numbered in order; the file without a number is the program's end.
  for dump in $(ls "$work"/callgrind.out.* | sort -t. -k3 -n); do
    step=$(sed -n 's/^desc: Trigger: Client Request: //p' "$dump")
    [[ -n "$step" ]] || continue
    count=$(sed -n 's/^summary: //p' "$dump")
    line+=" $step $count,"
    total=$((total + count))
    for s in "${budget_steps[@]}"; do [[ $s == "$step" ]] && selected=$((selected + count)); done
  done
  echo "$line frame $total"
  if [[ $name == blob_spiral ]]; then
    ((${#budget_steps[@]})) && checked=$selected || checked=$total
  fi
done
what="a blob-phase frame"
((${#budget_steps[@]})) && what="the blob-phase steps ${budget_steps[*]}"
echo "$what: $checked instructions (budget $budget)"
if ((checked > budget)); then
  echo "$0: $what: $checked instructions, over the budget of $budget" >&2
  exit 1
fi
