#!/usr/bin/env bash
# Installs what building, running and testing ProductDemo needs on Debian 12.
#   scripts/install-deps.sh linux     the Linux program (Qt 6) and its tests
#   scripts/install-deps.sh windows   the Windows program (mingw-w64, Wine) and its tests
#   scripts/install-deps.sh web       the web program (Emscripten) and its tests in three engines
#                                     (chromium, firefox-esr, webkit2gtk-driver; playwright-core
#                                     and puppeteer-core from npm into tests/web/node_modules,
#                                     binaryen into tools/binaryen/node_modules)
#   scripts/install-deps.sh all       all three
#   scripts/install-deps.sh bench     what bench/run.sh measures with, on top of all three
# Runs apt-get as root directly, otherwise through sudo (and says so). Does nothing when
# everything is already there.
set -euo pipefail

what=${1:-all}

common=(cmake ninja-build g++ pkg-config python3 xvfb xauth openbox xdotool x11-utils
        x11-xserver-utils xclip
        imagemagick python3-pil fonts-wqy-microhei fonts-dejavu-core file)
linux=(qt6-base-dev libxcb1-dev libgtest-dev googletest
       dpkg-dev desktop-file-utils appstream clang-format-14 clang-tidy-14
       clang-14 libclang-rt-14-dev
       # the accessibility tests: a D-Bus session with the AT-SPI bus, read with pyatspi
       dbus-daemon at-spi2-core python3-pyatspi python3-gi
       # typing Chinese: fcitx5's pinyin and its Qt 6 frontend
       fcitx5 fcitx5-frontend-qt6 fcitx5-chinese-addons
       # the Wayland tests: a headless compositor and Qt's Wayland platform
       weston qt6-wayland
       # Debian's own checks of the .deb, and man to read its manual page
       lintian man-db)
windows=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 googletest
         wine wine32:i386 fonts-wine python3-pefile
         # Recommends of libwine:i386 that --no-install-recommends leaves out: the X
         # extensions Wine's windows, clipboard and input need.
         libxfixes3:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386 libxinerama1:i386
         libxcursor1:i386 libxcomposite1:i386 libxxf86vm1:i386)
# The web build: Debian's Emscripten works offline. The tests drive Debian's browsers and
# download none: chromium through playwright-core, firefox-esr over WebDriver BiDi through
# puppeteer-core, WebKit through webkit2gtk-driver (WebKitWebDriver and its MiniBrowser, on
# Xvfb). A Node.js that brings its own npm (NodeSource's) conflicts with Debian's npm package,
# so that one is only asked for when there is no npm at all.
web=(emscripten terser nodejs chromium firefox-esr webkit2gtk-driver googletest)
if ! command -v npm >/dev/null; then web+=(npm); fi

packages=("${common[@]}")
case "$what" in
  linux) packages+=("${linux[@]}") ;;
  windows) packages+=("${windows[@]}") ;;
  web) packages+=("${web[@]}") ;;
  all) packages+=("${linux[@]}" "${windows[@]}" "${web[@]}") ;;
  bench) packages+=("${linux[@]}" "${windows[@]}" "${web[@]}" valgrind hyperfine) ;;
  *) echo "usage: $0 linux|windows|web|all|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# From npm, as each folder's package-lock.json pins them, once: playwright-core and
# puppeteer-core for the web tests (tests/web), and the Binaryen whose wasm-opt the web build
# runs (tools/binaryen).
npm_folder() {
  local folder="$1" module pinned installed current=true
  shift
  for module in "$@"; do
    pinned=$(node -p "require('$folder/package-lock.json').packages['node_modules/$module'].version")
    installed=$(node -p "require('$folder/node_modules/$module/package.json').version" 2>/dev/null || true)
    [ "$installed" = "$pinned" ] || current=false
  done
  $current && return 0
  if ! PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 \
       npm ci --prefix "$folder" --no-audit --no-fund --loglevel=error; then
    echo "Could not install $* into $folder/node_modules (npm ci)." >&2
    echo "Check the network and the npm registry, then run this again." >&2
    exit 1
  fi
}
npm_modules() {
  case "$what" in web|all|bench) ;; *) return 0 ;; esac
  local root
  root="$(cd "$(dirname "$0")/.." && pwd)"
  if ! node -e 'process.exit(+process.versions.node.split(".")[0] >= 20 ? 0 : 1)'; then
    echo "playwright-core and puppeteer-core need Node.js 20 or newer; this is $(node --version)." >&2
    exit 1
  fi
  npm_folder "$root/tests/web" playwright-core puppeteer-core
  npm_folder "$root/tools/binaryen" binaryen
}

if [ ${#missing[@]} -eq 0 ]; then
  npm_modules
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  echo "Installing with sudo: ${missing[*]}"
  as_root=(sudo)
else
  echo "These packages are missing and I am neither root nor able to use sudo:" >&2
  echo "  ${missing[*]}" >&2
  exit 1
fi

needs_i386=false
for p in "${missing[@]}"; do [[ $p == *:i386 ]] && needs_i386=true; done
if $needs_i386 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture for 32-bit Wine"
  "${as_root[@]}" dpkg --add-architecture i386
fi

export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" apt-get update -q || \
   ! "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  echo "Could not install: ${missing[*]}" >&2
  echo "Check the network and the apt sources, then run this again." >&2
  exit 1
fi

still=()
for p in "${missing[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || still+=("$p")
done
if [ ${#still[@]} -ne 0 ]; then
  echo "Still missing after apt-get: ${still[*]}" >&2
  exit 1
fi

npm_modules
