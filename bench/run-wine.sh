#!/usr/bin/env bash
# The Windows benchmarks under Wine, for bench/run.sh: the executable's size beside the
# reference's windows as programs that ship (plain C, and the same source as C++), where the
# bytes go, then start-up, memory at first paint and open-confirm cycles of ours beside the
# reference (bench/ReferenceWin32.h), wall-clock only, in pairs as bench/run.sh takes them.
# Writes into RESULTS what bench/report.py reads; does nothing when there is no mingw-w64 or
# Wine. A run that fails, and a product window that had to be clicked back (shown but not
# active: bench/BenchCycles.h), are findings the report lists.
#   bench/run-wine.sh RESULTS RUNS CYCLES
set -euo pipefail
cd "$(dirname "$0")/.."
results=$1
runs=$2
cycles=$3
build=${BENCH_WIN32_BUILD_DIR:-build-win32}
log=$results/wine.log
: >"$log"

if ! command -v i686-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "No mingw-w64 or no Wine: the Windows benchmarks are skipped"
  exit 0
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
programs=(bench_startup bench_cycles reference_startup reference_cycles reference_plain_c
          reference_plain_cxx)
cmake --build "$build" --target ProductDemo "${programs[@]}"
# Measured stripped, as the programs ship: unstripped, ours carries four times the
# reference's debug information, which makes its whole run under Wine 10 % longer.
bin=$results/wine-bin
mkdir -p "$bin"
i686-w64-mingw32-strip -o "$bin/ProductDemo.exe" "$build/ProductDemo.exe"  # as cpack strips it
for exe in "${programs[@]}"; do
  i686-w64-mingw32-strip -o "$bin/$exe.exe" "$build/bench/$exe.exe"
done
size() { stat -c %s "$bin/$1.exe"; }
{
  echo "ours_exe_bytes=$(size ProductDemo)"
  echo "ref_c_exe_bytes=$(size reference_plain_c)"
  echo "ref_cxx_exe_bytes=$(size reference_plain_cxx)"
} >"$results/wine-size.txt"
/usr/bin/python3 bench/sizes.py "ProductDemo.exe=$build/ProductDemo.exe.map" \
  "plain C=$build/bench/reference_plain_c.exe.map" \
  "the same as C++=$build/bench/reference_plain_cxx.exe.map" >"$results/wine-sizes.md"

# shellcheck source=tests/env/display.sh
source tests/env/display.sh
# shellcheck source=tests/env/wine-prefix.sh
source tests/env/wine-prefix.sh
display_start 96
trap 'wine_stop; display_stop' EXIT
wine_prefix_init "${WINE_RUN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/productdemo-wine}" 96
wineserver -p  # one Wine session for every run: a program's start then costs no server start

# shellcheck source=bench/pairs.sh
source bench/pairs.sh
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
runner=(taskset -c "$cpu" wine)
ext=.exe
for _ in 1 2 3; do
  "${runner[@]}" "$bin/bench_startup.exe" >/dev/null 2>>"$log"
  "${runner[@]}" "$bin/reference_startup.exe" >/dev/null 2>>"$log"
done

# Each start: the whole `wine` run, and from main's start to the first paint in the program
# (Wine's own start left out), with the memory then (bench/BenchWin32.h).
pairs wine-startup "$runs" startup

# Every cycle waits on the X server and the window manager (~20 ms), so fewer of them.
wine_cycles=$((cycles < 300 ? cycles : 300))
echo "wine_cycles=$wine_cycles" >"$results/wine-meta.txt"
pairs wine-cycles 5 cycles --cycles "$wine_cycles"
