#!/usr/bin/env bash
# Builds ProductDemo and starts it.
#   ./run.sh             the Linux program (Qt 6), on your desktop
#   ./run.sh --windows   the Windows program (ProductDemo.exe), under Wine
# Installs what is missing first (see scripts/install-deps.sh; asks sudo when not root).
set -euo pipefail
cd "$(dirname "$0")"

if [ "${1:-}" = "--windows" ]; then
  scripts/install-deps.sh windows
  cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DPRODUCTDEMO_TESTS=OFF
  cmake --build build-win32 --target ProductDemo
  exec tests/env/wine-run.sh --interactive build-win32/ProductDemo.exe
fi

scripts/install-deps.sh linux
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target ProductDemo
exec build/ProductDemo
