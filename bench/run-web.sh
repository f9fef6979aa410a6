#!/usr/bin/env bash
# Benchmarks the web program beside bench/reference_web/ (the same two windows written straight
# on the DOM) in one run, interleaved, in each engine that tests/web/drivers/ drives (headless
# Chromium and Firefox, WebKit's MiniBrowser on a private Xvfb), and writes
# build/bench/report-web.md (printed at the end): the page's weight, navigation to the first
# window, one open-confirm cycle, the page's answer to each of its clicks; medians of several
# runs, with their spread.
# Numbers only: nothing here passes or fails, and test.sh does not run it.
#
#   bench/run-web.sh [--engines LIST] [--runs N] [--loads N] [--batches N] [--cycles N]
#
#   --engines L   comma-separated, of chromium, firefox, webkit (default all three; one that is
#                 not installed is named in the report)
#   --runs N      runs, each in a browser of its own (default 3)
#   --loads N     page loads timed per page and run (default 20)
#   --batches N   batches of open-confirm cycles per page (default 10)
#   --cycles N    cycles per batch (default 20)
#
# Installs what it needs first (scripts/install-deps.sh web). BENCH_WEB_BUILD_DIR picks another
# build folder than build-web/.
set -euo pipefail
cd "$(dirname "$0")/.."

args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --engines|--runs|--loads|--batches|--cycles) args+=("$1" "$2"); shift ;;
    *) echo "usage: $0 [--engines LIST] [--runs N] [--loads N] [--batches N] [--cycles N]" >&2; exit 2 ;;
  esac
  shift
done

scripts/install-deps.sh web

build=${BENCH_WEB_BUILD_DIR:-build-web}
out=build/bench
mkdir -p "$out"
log=$out/run-web.log
: >"$log"
echo "Building the web program (log: $log)" >&2
export EMSDK_PYTHON=/usr/bin/python3 NODE_PATH=/usr/share/nodejs
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
      -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake >>"$log"
cmake --build "$build" --target ProductDemo >>"$log"

# The reference page links the same icon, served from res/icon/.
node bench/web_bench.mjs --ours "$build/site" --reference bench/reference_web --reference res/icon \
     --out "$out/report-web.md" "${args[@]}" >/dev/null
cat "$out/report-web.md"
