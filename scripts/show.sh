#!/usr/bin/env bash
# Shows what the build has produced so far.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "built into build/bin:"
ls -1 build/bin
