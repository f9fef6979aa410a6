#!/usr/bin/env bash
# Builds ProductDemo and starts it.
#   ./run.sh             the Linux program (Qt 6), on your desktop
#   ./run.sh --windows   the Windows program (ProductDemo.exe), under Wine
#   ./run.sh --web [--port N]
#                        the web program, served on http://127.0.0.1:8080/ (or port N)
# Installs what is missing first (see scripts/install-deps.sh; asks sudo when not root).
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  echo "usage: $0 [--windows | --web [--port N]]" >&2
  exit 2
}
case "${1:-}" in
  '') [ $# -le 1 ] || usage ;;
  --windows) [ $# -eq 1 ] || usage ;;
  --web) ;;
  -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) usage ;;
esac

if [ "${1:-}" = "--windows" ]; then
  scripts/install-deps.sh windows
  cmake -S . -B build-win32 -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DPRODUCTDEMO_TESTS=OFF
  cmake --build build-win32 --target ProductDemo
  exec tests/env/wine-run.sh --interactive build-win32/ProductDemo.exe
fi

if [ "${1:-}" = "--web" ]; then
  port=8080
  if [ "${2:-}" = "--port" ]; then
    [ $# -eq 3 ] || usage
    port=$3
  elif [ $# -gt 1 ]; then
    usage
  fi
  case "$port" in
    ''|*[!0-9]*) echo "--port needs a number, not '$port'" >&2; exit 2 ;;
  esac
  scripts/install-deps.sh web
  export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
  cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
  cmake --build build-web --target ProductDemo
  exec /usr/bin/python3 scripts/serve-web.py build-web/site "$port"
fi

scripts/install-deps.sh linux
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target ProductDemo
exec build/ProductDemo
