# Sourced by the command-line test scripts: a scratch folder removed on exit,
# failures counted, expect_error, and the script's ending.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect_error CODE TEXT [--] COMMAND...: exits with CODE and says TEXT on stderr.
expect_error() {
  local code=$1 text=$2
  shift 2
  [ "${1:-}" != "--" ] || shift
  "$@" >"$work/stdout" 2>"$work/stderr"
  local got=$?
  [ "$got" -eq "$code" ] || fail "$* exited $got, expected $code"
  grep -qF -- "$text" "$work/stderr" || fail "$* did not say '$text' (said: $(cat "$work/stderr"))"
}

# finish NAME: the script's result and exit code.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$1: $failures check(s) failed" >&2
    exit 1
  fi
  echo "$1: all checks passed"
  exit 0
}
