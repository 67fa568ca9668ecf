#!/usr/bin/env bash
# Shared by ./run and ./test: installs the Debian packages the build and the
# tests need (only what is missing; apt-get update once, only then), then
# configures and builds into build/.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(cmake g++ g++-multilib make nasm python3 libgtest-dev libbenchmark-dev libpng-dev
          fonts-dejavu-core fonts-dejavu-extra dosbox xvfb xdotool valgrind openmpt123
          clang libfuzzer-14-dev libclang-rt-14-dev libsdl2-dev
          emscripten node-acorn chromium
          pkg-config libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg libsoxr-dev time
          qemu-system-x86 mtools dosfstools
          dpkg-dev libzip-dev libjpeg-dev)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser tests' driver and the page kit's ZIP deflater, from their
# committed lock files. npm is Debian's own package only where the machine's
# Node.js did not bring it.
npm_folders=()
[ -d native/web/tests/node_modules/playwright-core ] || npm_folders+=(native/web/tests)
[ -d native/web/kit/node_modules/fflate ] || npm_folders+=(native/web/kit)
if ((${#npm_folders[@]})); then
  if ! command -v npm >/dev/null; then
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends npm
  fi
  for folder in "${npm_folders[@]}"; do
    echo "setup: installing the npm packages of $folder" >&2
    npm ci --prefix "$folder" --no-audit --no-fund --loglevel=error
  done
fi

# SETUP_QUIET=1 (./run): the build's output goes to build/setup.log, shown
# only when the build fails.
if [ "${SETUP_QUIET:-0}" = 1 ]; then
  mkdir -p build
  log=build/setup.log
  echo "setup: building into build/ (log: $log)" >&2
  if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" &&
         cmake --build build -j"$(nproc)"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "setup: the build failed; its log above is also in $log" >&2
    exit 1
  fi
  web=
  [ ! -f build/web/index.html ] || web=", the web page in build/web/"
  echo "setup: built INTRO.EXE and the tools in build/bin/$web" >&2
  exit 0
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" >/dev/null
cmake --build build -j"$(nproc)"
