#!/usr/bin/env bash
# Checks that a committed asset is exactly what its tool makes from its source.
#   rebuilds_committed.sh COMMITTED_FILE TOOL ARGS...   (the tool's output file
#   is given as the literal argument @OUT)
set -euo pipefail
committed=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=()
for a in "$@"; do [[ $a == @OUT ]] && args+=("$work/out") || args+=("$a"); done
"${args[@]}" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
if ! cmp -s "$work/out" "$committed"; then
  echo "$committed differs from what '${*}' makes now: regenerate and commit it" >&2
  exit 1
fi
