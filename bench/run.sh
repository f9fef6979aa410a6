#!/usr/bin/env bash
# Benchmarks ProductDemo beside a reference written straight on the toolkit, with no harness
# (bench/ReferenceQt.h), in the same run, and writes build/bench/report.md (printed at the
# end). Every figure is ours over the reference, the median of runs taken in pairs, one right
# after the other, with the spread of the pairs' ratios. Numbers only: nothing here passes or
# fails, and test.sh does not run it.
#
#   bench/run.sh [--runs N] [--cycles N] [--rounds N]
#
#   --runs N     start-ups timed per program (default 20)
#   --cycles N   open-confirm cycles per measurement (default 1000; 200 per run on X11)
#   --rounds N   runs of each program for the cycles' wall-clock, in pairs (default 15)
#
# Start-up and memory are measured on a private X display (Xvfb with openbox), as on a
# desktop, and the start-up's instructions on Qt's offscreen platform too, where they repeat
# exactly. The cycle's instructions come from the offscreen platform; its wall-clock from the
# offscreen platform and from the X display, where the X server and the window manager take
# part. The programs run pinned to one core (BENCH_CPU, default the last), so that both get
# the same one; who goes first alternates from pair to pair.
#
# Installs what it measures with first (scripts/install-deps.sh bench: valgrind).
# BENCH_BUILD_DIR picks another build folder than build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=20
cycles=1000
rounds=15
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --cycles) cycles=$2; shift ;;
    --rounds) rounds=$2; shift ;;
    *) echo "usage: $0 [--runs N] [--cycles N] [--rounds N]" >&2; exit 2 ;;
  esac
  shift
done
x11_cycles=$(( cycles < 200 ? cycles : 200 ))

scripts/install-deps.sh bench

build=${BENCH_BUILD_DIR:-build}
out=$build/bench
results=$out/results
rm -rf "$results"
mkdir -p "$results/callgrind"
log=$out/run.log
: >"$log"
say() { printf '%s\n' "$*" >&2; }

say "Building (log: $log)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >>"$log"
cmake --build "$build" --target bench_startup bench_cycles reference_startup reference_cycles >>"$log"

bin=$root/$build/bench
cpu=${BENCH_CPU:-$(( $(nproc) - 1 ))}

export QT_QPA_PLATFORM=xcb
export QT_HASH_SEED=0  # the same hash order every run, so instruction counts repeat
export LC_ALL=C.UTF-8
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
# shellcheck source=tests/env/display.sh
source tests/env/display.sh
display_start 96 >>"$log" 2>&1
cleanup() { display_stop; rm -rf "$XDG_RUNTIME_DIR"; }
trap cleanup EXIT

# Each program's output lines key=value go into a file per run; its chatter to the log.
run_to() { local file=$1; shift; "$@" >"$file" 2>>"$log"; }

# shellcheck source=bench/pairs.sh
source bench/pairs.sh
runner=(taskset -c "$cpu")
ext=""

say "Warming up"
for _ in 1 2 3; do
  run_to /dev/null "$bin/bench_startup"
  run_to /dev/null "$bin/reference_startup"
done

say "Start-up wall-clock and memory at first paint on X11, $runs pairs"
pairs startup-x11 "$runs" startup

say "Open-confirm cycles wall-clock on X11, $rounds pairs of $x11_cycles each"
pairs cycles-x11 "$rounds" cycles --cycles "$x11_cycles"

say "Open-confirm cycles wall-clock offscreen, $rounds pairs of $cycles each"
QT_QPA_PLATFORM=offscreen pairs cycles-offscreen "$rounds" cycles --cycles "$cycles"

say "Instructions under callgrind (start-up on X11 three times and offscreen, then $cycles cycles offscreen; a few minutes)"
# cg NAME I PROGRAM ARGS...: ours and the reference side by side under callgrind.
cg() {
  local name=$1 i=$2 program=$3; shift 3
  mkdir -p "$results/callgrind/$name"
  valgrind --tool=callgrind --callgrind-out-file="$results/callgrind/$name/ours.$i.out" \
    "${cg_options[@]}" "$bin/bench_$program" "$@" >/dev/null 2>>"$log" &
  valgrind --tool=callgrind --callgrind-out-file="$results/callgrind/$name/ref.$i.out" \
    "${cg_options[@]}" "$bin/reference_$program" "$@" >/dev/null 2>>"$log" &
  wait
}
cg_options=()
# On X11 a start-up's count moves by about 1 % with how the X server's events arrive.
for i in 1 2 3; do cg startup-x11 $i startup; done
export QT_QPA_PLATFORM=offscreen
cg startup-offscreen 1 startup
cg_options=(--instr-atstart=no)
cg cycles-offscreen 1 cycles --cycles "$cycles"
# The same cycles through callgrind's model of the caches, its last level given the size of
# this machine's second level (one core's): what a cycle's code and data miss there, where the
# wall-clock pays for it and the instruction count does not show it.
l2=/sys/devices/system/cpu/cpu0/cache/index2
if [ -r "$l2/size" ] && [ -r "$l2/ways_of_associativity" ] && [ -r "$l2/coherency_line_size" ]; then
  say "Cache misses under callgrind's model, an L2 of $(cat "$l2/size") ($cycles cycles offscreen)"
  cg_options=(--instr-atstart=no --cache-sim=yes
              "--LL=$(numfmt --from=iec "$(cat "$l2/size")"),$(cat "$l2/ways_of_associativity"),$(cat "$l2/coherency_line_size")")
  cg cycles-cache 1 cycles --cycles "$cycles"
fi
export QT_QPA_PLATFORM=xcb

# The Windows programs under Wine, when the Win32 build has them.
if [ -x bench/run-wine.sh ]; then
  say "Windows start-up and cycles under Wine (wall-clock)"
  bench/run-wine.sh "$results" "$runs" "$cycles" >>"$log" 2>&1 || say "The Wine benchmarks failed; see $log"
fi

/usr/bin/python3 bench/report.py "$results" "$cycles" "$x11_cycles" >"$out/report.md"
cat "$out/report.md"
