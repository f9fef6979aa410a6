#!/usr/bin/env bash
# Benchmarks the web program beside bench/reference_web/ (the same two windows written straight
# on the DOM) in one run, interleaved, in each engine that tests/web/drivers/ drives (headless
# Chromium and Firefox, WebKit's MiniBrowser on a private Xvfb), and writes
# build/bench/report-web.md (printed at the end): the site's weight; navigation to the first
# window in the page and painted; the first answer (navigation to the product window shown, with
# 获取产品名称 clicked the moment the main window shows); one open-confirm cycle; the page's answer
# to each of its clicks; as ours over the reference, medians of several runs with their spread,
# beside where each should stay.
# The figures pass or fail nothing (the machine is noisy); a run that fails does, a dropped
# click among them: the script then exits with 1. test.sh does not run it.
#
#   bench/run-web.sh [--engines LIST] [--runs N] [--loads N] [--batches N] [--cycles N]
#
#   --engines L   comma-separated, of chromium, firefox, webkit (default all three; one that is
#                 not installed is named in the report)
#   --runs N      runs, each in a browser of its own (default 3)
#   --loads N     page loads per page and run, to the first window, and as many to the first
#                 answer (default 20)
#   --batches N   batches of open-confirm cycles per page (default 10)
#   --cycles N    cycles per batch (default 20)
#
# Installs what it needs first (scripts/install-deps.sh web). BENCH_WEB_BUILD_DIR picks another
# build folder than build-web/; BENCH_JOBS the build's jobs (default 4).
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
cmake --build "$build" --target ProductDemo -j "${BENCH_JOBS:-4}" >>"$log"

# The reference page links the same icon, served from res/icon/. The report is printed whether
# or not every run came through.
status=0
rm -f "$out/report-web.md"
node bench/web_bench.mjs --ours "$build/site" --reference bench/reference_web --reference res/icon \
     --out "$out/report-web.md" "${args[@]}" >/dev/null || status=$?
if [ -f "$out/report-web.md" ]; then cat "$out/report-web.md"; fi
exit "$status"
