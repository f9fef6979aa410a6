#!/usr/bin/env bash
# Installs what building, running and testing ProductDemo needs on Debian 12.
#   scripts/install-deps.sh linux     the Linux program (Qt 6) and its tests
#   scripts/install-deps.sh windows   the Windows program (mingw-w64, Wine) and its tests
#   scripts/install-deps.sh all       both
#   scripts/install-deps.sh bench     what bench/run.sh measures with, on top of both
#   scripts/install-deps.sh web       the web program (Emscripten), its browser tests and
#                                     bench/run-web.sh (chromium, node, playwright-core from npm)
# Runs apt-get as root directly, otherwise through sudo (and says so). Does nothing when
# everything is already there.
set -euo pipefail

what=${1:-all}

common=(cmake ninja-build g++ pkg-config python3 xvfb xauth openbox xdotool x11-utils
        x11-xserver-utils xclip
        imagemagick python3-pil fonts-wqy-microhei fonts-dejavu-core file)
linux=(qt6-base-dev libxcb1-dev libgtest-dev googletest
       dpkg-dev desktop-file-utils appstream clang-format-14 clang-tidy-14
       clang-14 libclang-rt-14-dev)
windows=(g++-mingw-w64-i686-posix mingw-w64-i686-dev binutils-mingw-w64-i686 googletest
         wine wine32:i386 fonts-wine python3-pefile
         # Recommends of libwine:i386 that --no-install-recommends leaves out: the X
         # extensions Wine's windows, clipboard and input need.
         libxfixes3:i386 libxrender1:i386 libxrandr2:i386 libxi6:i386 libxinerama1:i386
         libxcursor1:i386 libxcomposite1:i386 libxxf86vm1:i386)

# Debian's chromium is the browser the tests drive: playwright-core downloads none.
web=(cmake ninja-build python3 emscripten chromium fonts-wqy-microhei fonts-dejavu-core)
# node and npm: Debian's, unless the machine has them already (NodeSource's nodejs brings npm,
# and Debian's npm would not go with it).
command -v node >/dev/null || web+=(nodejs)
command -v npm >/dev/null || web+=(npm)

# playwright-core as tests/web/package-lock.json pins it, when node_modules is not that yet.
web_npm() {
  [ "$what" = web ] || return 0
  local dir
  dir=$(cd "$(dirname "$0")/.." && pwd)/tests/web
  if [ ! -e "$dir/node_modules/.package-lock.json" ] ||
     [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "Installing the browser tests' node modules (npm ci in tests/web)"
    npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error
  fi
}

packages=("${common[@]}")
case "$what" in
  linux) packages+=("${linux[@]}") ;;
  windows) packages+=("${windows[@]}") ;;
  all) packages+=("${linux[@]}" "${windows[@]}") ;;
  bench) packages+=("${linux[@]}" "${windows[@]}" valgrind hyperfine) ;;
  web) packages=("${web[@]}") ;;
  *) echo "usage: $0 linux|windows|all|bench|web" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && { web_npm; exit 0; }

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
web_npm
