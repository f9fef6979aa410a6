#!/usr/bin/env bash
# The Windows benchmarks under Wine, for bench/run.sh: the executable's size, start-up, memory
# at first paint and open-confirm cycles of ProductDemo's Win32 build beside
# bench/reference_win32.cpp, wall-clock only. Writes wine-*.txt (key=value) into RESULTS; does
# nothing when there is no mingw-w64 or Wine.
#   bench/run-wine.sh RESULTS RUNS CYCLES
set -euo pipefail
cd "$(dirname "$0")/.."
results=$1
runs=$2
cycles=$3
build=${BENCH_WIN32_BUILD_DIR:-build-win32}

if ! command -v i686-w64-mingw32-g++-posix >/dev/null || ! command -v wine >/dev/null; then
  echo "No mingw-w64 or no Wine: the Windows benchmarks are skipped"
  exit 0
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
cmake --build "$build" --target ProductDemo bench_startup bench_cycles reference_win32
# Measured stripped, as the programs ship: unstripped, ours carries four times the
# reference's debug information, which makes its whole run under Wine 10 % longer.
bin=$results/wine-bin
mkdir -p "$bin"
i686-w64-mingw32-strip -o "$bin/ProductDemo.exe" "$build/ProductDemo.exe"  # as cpack strips it
for exe in bench_startup bench_cycles reference_win32; do
  i686-w64-mingw32-strip -o "$bin/$exe.exe" "$build/bench/$exe.exe"
done
# The size: the program that ships beside the reference, which carries the benchmarks' code
# (its start-up and cycle modes); and, like for like, ours with the same code (bench_startup).
size() { stat -c %s "$bin/$1.exe"; }
{
  echo "ours_exe_bytes=$(size ProductDemo)"
  echo "ref_exe_bytes=$(size reference_win32)"
  echo "ours_bench_exe_bytes=$(size bench_startup)"
  echo "ref_bench_exe_bytes=$(size reference_win32)"
} >"$results/wine-size.txt"

# shellcheck source=tests/env/display.sh
source tests/env/display.sh
# shellcheck source=tests/env/wine-prefix.sh
source tests/env/wine-prefix.sh
display_start 96
trap 'wine_stop; display_stop' EXIT
wine_prefix_init "${WINE_RUN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/productdemo-wine}" 96
wineserver -p  # one Wine session for every run: a program's start then costs no server start

ours_startup=(wine "$bin/bench_startup.exe")
ref_startup=(wine "$bin/reference_win32.exe" startup)
for _ in 1 2 3; do "${ours_startup[@]}" >/dev/null; "${ref_startup[@]}" >/dev/null; done

# Each program start under Wine: hyperfine, or a timing loop without it.
if command -v hyperfine >/dev/null; then
  hyperfine -N --style none --warmup 2 --runs "$runs" --export-json "$results/wine-startup.json" \
    -n ours "${ours_startup[*]}" -n reference "${ref_startup[*]}"
  /usr/bin/python3 - "$results/wine-startup.json" >"$results/wine-startup.txt" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(("ours" if r["command"] == "ours" else "ref") + "_startup_s=" + str(r["median"]))
PY
else
  for who in ours ref; do
    for ((i = 0; i < runs; i++)); do
      start=$(date +%s%N)
      if [ $who = ours ]; then "${ours_startup[@]}" >/dev/null; else "${ref_startup[@]}" >/dev/null; fi
      echo "${who}_startup_s=$(( $(date +%s%N) - start ))e-9" >>"$results/wine-startup.txt"
    done
  done
fi

# From main's start to the first paint, in the program: Wine's own start left out.
# The memory of each as it painted, too, with the theme file's share (bench/BenchWin32.h).
for ((i = 1; i <= 15; i++)); do
  "${ours_startup[@]}" | sed -e 's/^main_to_paint_s=/paint_s=/' -e 's/^/ours_/' \
    >"$results/wine-paint-ours.$i.txt"
  "${ref_startup[@]}" | sed -e 's/^main_to_paint_s=/paint_s=/' -e 's/^/ref_/' \
    >"$results/wine-paint-ref.$i.txt"
done

# Every cycle waits on the X server and the window manager (~20 ms), so fewer of them.
wine_cycles=$(( cycles < 300 ? cycles : 300 ))
# Now and then, in either program, one cycle's product window never gets confirmed and the run
# gives up after 20 s: that run is left out (and said so in the log), the others still count.
echo "wine_cycles=$wine_cycles" >"$results/wine-meta.txt"
for i in 1 2 3; do
  if ! wine "$bin/bench_cycles.exe" --cycles "$wine_cycles" |
    sed -n 's/^cycle_s=/ours_cycle_s=/p' >"$results/wine-cycles-ours.$i.txt"; then
    echo "bench_cycles run $i failed: left out" >&2
  fi
  if ! wine "$bin/reference_win32.exe" cycles --cycles "$wine_cycles" |
    sed -n 's/^cycle_s=/ref_cycle_s=/p' >"$results/wine-cycles-ref.$i.txt"; then
    echo "reference_win32 cycles run $i failed: left out" >&2
  fi
done
