#!/usr/bin/env bash
# Builds the three programs and runs every test: the Linux build, the same tests built with
# Clang under AddressSanitizer, LeakSanitizer and UBSan, the Windows build under Wine, and the
# web build in headless Chromium, Firefox and WebKit.
# Installs what is missing first (see scripts/install-deps.sh; asks sudo when not root).
set -euo pipefail
cd "$(dirname "$0")"
case $# in
  0) ;;
  *) if [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
       sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 0
     fi
     echo "usage: $0 (no arguments: builds everything and runs every test)" >&2
     exit 2 ;;
esac
jobs=$(nproc)

scripts/install-deps.sh all

step() { printf '\n=== %s\n' "$*"; }

step "Linux build and tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

step "Layout and static checks of the C++ code"
scripts/check-format.sh
scripts/run-clang-tidy.sh

# Clang's UndefinedBehaviorSanitizer also checks every downcast against the object's real
# type, which GCC's does not.
step "Linux tests built with Clang under AddressSanitizer, LeakSanitizer and UBSan"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPRODUCTDEMO_SANITIZE=ON \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DPRODUCTDEMO_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan -j "$jobs" --output-on-failure -L 'unit|behaviour|soak'

step "Fuzzing the stored layout reader"
tests/fuzz/run.sh 60

step "Windows build and tests under Wine"
cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build build-win32 -j "$jobs"
ctest --test-dir build-win32 -j "$jobs" --output-on-failure

# Debian's Emscripten needs these two to work offline (see ui/web/backend.cmake).
step "Web build and tests in headless Chromium, Firefox and WebKit"
EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs \
  cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs cmake --build build-web -j "$jobs"
ctest --test-dir build-web -j "$jobs" --output-on-failure

step "All tests passed"
