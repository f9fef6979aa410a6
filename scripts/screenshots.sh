#!/usr/bin/env bash
# Pictures of the programs at 96 and 144 dpi, the desktop ones each on a private X display with
# openbox (the Windows one under Wine), the web one in headless Chromium: the main window, the
# product window, and the three programs side by side, in build/screenshots/.
#
#   scripts/screenshots.sh [--docs]
#
#   --docs            also refresh docs/programs.png, programs-144dpi.png and web-phone.png (the
#                     web program on a phone's screen), the pictures in README.md
#   LINUX_BUILD       the Linux build folder, build unless set
#   WINDOWS_BUILD     the Windows build folder, build-win32 unless set
#   WEB_BUILD         the web build folder, build-web unless set
#
# Each program is built first if its folder lacks it or it is out of date.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
linux_build=${LINUX_BUILD:-build}
windows_build=${WINDOWS_BUILD:-build-win32}
web_build=${WEB_BUILD:-build-web}
docs=()
case ${1:-} in
    --docs) docs=(--docs docs) ;;
    "") ;;
    *) echo "usage: $0 [--docs]" >&2; exit 2 ;;
esac

if [[ ! -f $linux_build/CMakeCache.txt ]]; then
    cmake -S . -B "$linux_build" -G Ninja
fi
cmake --build "$linux_build" --target ProductDemo
if [[ ! -f $windows_build/CMakeCache.txt ]]; then
    cmake -S . -B "$windows_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
fi
cmake --build "$windows_build" --target ProductDemo

export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs  # Debian's emscripten, offline
if [[ ! -f $web_build/CMakeCache.txt ]]; then
    cmake -S . -B "$web_build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
          -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
fi
cmake --build "$web_build" --target ProductDemo
node tests/web/screenshot.mjs "$web_build/site" build/screenshots
if [[ ${#docs[@]} -gt 0 ]]; then
    cp build/screenshots/web-phone.png docs/web-phone.png
fi

# The host's python: Pillow (python3-pil) is Debian's, like the rest of the test tools.
exec /usr/bin/python3 scripts/screenshots.py --linux "$linux_build/ProductDemo" \
    --windows "$windows_build/ProductDemo.exe" --web-shots build/screenshots \
    --out build/screenshots "${docs[@]}"
