#!/usr/bin/env bash
# Fuzzes each libFuzzer target (tests/fuzz) for a given time, all targets at
# once, one process each. Every target starts from its committed corpus and
# grows a working corpus of its own in OUT/<target>/corpus; what it finds
# lands in OUT/<target>/artifacts (crash-*, timeout-*, oom-*, leak-*), its
# log in OUT/<target>/log. Ends with one line per target: executions,
# coverage (cov: edges, ft: features), corpus size, findings.
#
#   bench/fuzz.sh [--seconds N] [--out DIR] [--build DIR] [TARGET...]
#     defaults: 900 seconds, out/fuzz, build; every target
#
# The targets are built by the main build (build/fuzz/bin, clang); this script
# builds them first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=900
out=$root/out/fuzz
build=$root/build
targets=()
while (($#)); do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || { echo "fuzz.sh: --seconds needs a whole number above 0" >&2; exit 2; }
if ((${#targets[@]} == 0)); then
  for dir in "$root"/tests/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

cmake --build "$build" --target fuzzers >/dev/null
for t in "${targets[@]}"; do
  [[ -x $build/fuzz/bin/${t}_fuzz ]] || { echo "fuzz.sh: no fuzz target $t in $build/fuzz/bin" >&2; exit 1; }
done

pids=()
for t in "${targets[@]}"; do
  work=$out/$t
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n "$root/tests/fuzz/corpus/$t"/* "$work/corpus/"
  # Every input takes milliseconds; a minute is a hang even on a machine
  # busy with other builds.
  "$build/fuzz/bin/${t}_fuzz" "$work/corpus" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1 &
  pids+=($!)
done
echo "fuzz.sh: ${#targets[@]} targets for $seconds s each, logs in $out/<target>/log" >&2
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

printf '%-16s %12s %8s %8s %8s %s\n' target executions cov ft corpus findings
for t in "${targets[@]}"; do
  work=$out/$t
  last=$(grep -E '^#[0-9]+' "$work/log" | tail -1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  findings=$(find "$work/artifacts" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  printf '%-16s %12s %8s %8s %8s %s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" \
    "$(find "$work/corpus" -type f | wc -l)" "$findings"
done
exit $status
