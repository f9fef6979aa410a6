#!/usr/bin/env bash
# Benchmarks ProductDemo beside a reference written straight on the toolkit, in the same run,
# and writes build/bench/report.md (printed at the end). Numbers only: nothing here passes
# or fails, and test.sh does not run it.
#
#   bench/run.sh [--runs N] [--cycles N] [--rounds N]
#
#   --runs N     start-ups timed per program (default 20)
#   --cycles N   open-confirm cycles per measurement (default 1000; 200 per run on X11)
#   --rounds N   runs of each program for the cycle's wall-clock on X11, taken in turn
#                (default 15)
#
# Start-up and memory are measured on a private X display (Xvfb with openbox), as on a
# desktop, and the start-up's instructions on Qt's offscreen platform too, where they repeat
# exactly. The cycle's instructions come from the offscreen platform; its wall-clock from the
# X display, where the X server and the window manager take part, ours and the reference
# run in turn so that both see the same load.
#
# Installs what it measures with first (scripts/install-deps.sh bench: valgrind, hyperfine).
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
cmake --build "$build" --target bench_startup bench_cycles reference_qt >>"$log"

bin=$root/$build/bench
ours_startup=("$bin/bench_startup")
ref_startup=("$bin/reference_qt" startup)
ours_cycles=("$bin/bench_cycles")
ref_cycles=("$bin/reference_qt" cycles)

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

say "Warming up"
for _ in 1 2 3; do
  run_to /dev/null "${ours_startup[@]}"
  run_to /dev/null "${ref_startup[@]}"
done

say "Start-up wall-clock on X11, $runs runs each"
if command -v hyperfine >/dev/null; then
  hyperfine -N --style none --warmup 3 --runs "$runs" \
    --export-json "$results/startup.json" \
    -n ours "${ours_startup[*]}" -n reference "${ref_startup[*]}" >>"$log" 2>&1
else
  for who in ours ref; do
    if [ $who = ours ]; then cmd=("${ours_startup[@]}"); else cmd=("${ref_startup[@]}"); fi
    for ((i = 0; i < runs; i++)); do
      start=$(date +%s%N)
      "${cmd[@]}" >/dev/null 2>>"$log"
      echo $(( $(date +%s%N) - start )) >>"$results/startup-$who.ns"
    done
  done
fi

say "Memory at first paint on X11, 5 runs each"
for i in 1 2 3 4 5; do
  run_to "$results/memory-ours.$i" "${ours_startup[@]}"
  run_to "$results/memory-ref.$i" "${ref_startup[@]}"
done

say "Open-confirm cycles wall-clock on X11, $rounds runs of $x11_cycles each, in turn"
for ((i = 1; i <= rounds; i++)); do
  # who goes first alternates, so that neither always follows the other's load
  if ((i % 2)); then order=(ours ref); else order=(ref ours); fi
  for who in "${order[@]}"; do
    if [ "$who" = ours ]; then cmd=("${ours_cycles[@]}"); else cmd=("${ref_cycles[@]}"); fi
    run_to "$results/cycles-x11-$who.$i" "${cmd[@]}" --cycles "$x11_cycles"
  done
done

say "Open-confirm cycles wall-clock offscreen, 3 runs of $cycles each"
for i in 1 2 3; do
  QT_QPA_PLATFORM=offscreen run_to "$results/cycles-ours.$i" "${ours_cycles[@]}" --cycles "$cycles"
  QT_QPA_PLATFORM=offscreen run_to "$results/cycles-ref.$i" "${ref_cycles[@]}" --cycles "$cycles"
done

say "Instructions under callgrind (start-up on X11 three times and offscreen, then $cycles cycles offscreen; a few minutes)"
cg() { local name=$1; shift; valgrind --tool=callgrind --callgrind-out-file="$results/callgrind/$name.out" "$@" >/dev/null 2>>"$log"; }
# On X11 a start-up's count moves by about 1 % with how the X server's events arrive: the
# median of three.
for i in 1 2 3; do
  cg "startup-ours-$i" "${ours_startup[@]}" &
  cg "startup-ref-$i" "${ref_startup[@]}" &
  wait
done
QT_QPA_PLATFORM=offscreen cg startup-offscreen-ours "${ours_startup[@]}" &
QT_QPA_PLATFORM=offscreen cg startup-offscreen-ref "${ref_startup[@]}" &
wait
QT_QPA_PLATFORM=offscreen cg cycles-ours --instr-atstart=no "${ours_cycles[@]}" --cycles "$cycles" &
QT_QPA_PLATFORM=offscreen cg cycles-ref --instr-atstart=no "${ref_cycles[@]}" --cycles "$cycles" &
wait

# The Windows programs under Wine, when the Win32 build has them.
if [ -x bench/run-wine.sh ]; then
  say "Windows start-up and cycles under Wine (wall-clock)"
  bench/run-wine.sh "$results" "$runs" "$cycles" >>"$log" 2>&1 || say "The Wine benchmarks failed; see $log"
fi

/usr/bin/python3 bench/report.py "$results" "$runs" "$cycles" "$rounds" "$x11_cycles" >"$out/report.md"
cat "$out/report.md"
