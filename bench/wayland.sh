#!/usr/bin/env bash
# Memory and start-up on Wayland: ours beside the plain Qt reference on the same headless
# weston, and both on X11 (Xvfb) for comparison; where the resident memory goes, from each
# process's smaps at first paint. Writes build/bench/wayland.md (printed at the end).
# Numbers only, like bench/run.sh; test.sh does not run it.
#
#   bench/wayland.sh [--runs N]     N start-ups timed per program (default 20)
#
# Needs weston and qt6-wayland (scripts/install-deps.sh linux) and hyperfine (... bench).
# BENCH_BUILD_DIR picks another build folder than build/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=20
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    *) echo "usage: $0 [--runs N]" >&2; exit 2 ;;
  esac
  shift
done

build=${BENCH_BUILD_DIR:-build}
out=$build/bench
results=$out/wayland
rm -rf "$results"
mkdir -p "$results"
log=$out/wayland.log
: >"$log"
say() { printf '%s\n' "$*" >&2; }

say "Building (log: $log)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >>"$log"
cmake --build "$build" --target bench_startup reference_startup >>"$log"
bin=$root/$build/bench

export QT_HASH_SEED=0 LC_ALL=C.UTF-8
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=""
# shellcheck source=tests/env/display.sh
source tests/env/display.sh
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  display_stop
  rm -rf "$runtime"
}
trap cleanup EXIT

say "Starting a headless weston and an Xvfb display"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=bench --idle-time=0 \
  </dev/null >>"$log" 2>&1 &
weston_pid=$!
for ((i = 0; i < 200; i++)); do [ -S "$runtime/bench" ] && break; sleep 0.05; done
[ -S "$runtime/bench" ] || { say "weston did not start; see $log"; exit 1; }
display_start 96 >>"$log" 2>&1
x_display=$DISPLAY

# on PLATFORM CMD...: CMD on the weston (wayland) or the Xvfb display (xcb)
on() {
  local platform=$1; shift
  if [ "$platform" = wayland ]; then
    env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=bench QT_QPA_PLATFORM=wayland "$@"
  else
    env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$runtime" DISPLAY="$x_display" QT_QPA_PLATFORM=xcb "$@"
  fi
}
ours=("$bin/bench_startup")
ref=("$bin/reference_startup")

say "Memory at first paint, 5 runs each, on Wayland and X11"
for platform in wayland xcb; do
  for i in 1 2 3 4 5; do
    on $platform BENCH_SMAPS="$results/smaps-ours-$platform" "${ours[@]}" >"$results/memory-ours-$platform.$i" 2>>"$log"
    on $platform BENCH_SMAPS="$results/smaps-ref-$platform" "${ref[@]}" >"$results/memory-ref-$platform.$i" 2>>"$log"
  done
done
# The same run with Qt's EGL client-buffer integration left out (an unknown name), which
# shows how much of the Wayland figure that integration and its GL driver take.
for i in 1 2 3 4 5; do
  on wayland QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=none BENCH_SMAPS="$results/smaps-ours-noegl" \
    "${ours[@]}" >"$results/memory-ours-noegl.$i" 2>>"$log"
done

say "Start-up wall-clock on Wayland, $runs runs each"
on wayland hyperfine -N --style none --warmup 3 --runs "$runs" --export-json "$results/startup.json" \
  -n ours "${ours[*]}" -n reference "${ref[*]}" >>"$log" 2>&1

/usr/bin/python3 - "$results" "$runs" >"$out/wayland.md" <<'PY'
import glob, json, os, statistics, subprocess, sys
results, runs = sys.argv[1], sys.argv[2]
def hwm(name):
    values = []
    for path in glob.glob(os.path.join(results, f"memory-{name}.*")):
        for line in open(path):
            if line.startswith("vm_hwm_kb="):
                values.append(int(line.split("=")[1]))
    return statistics.median(values) / 1024 if values else float("nan")
startup = {r["command"]: statistics.median(r["times"]) * 1000
           for r in json.load(open(os.path.join(results, "startup.json")))["results"]}
print("# ProductDemo on Wayland (headless weston) beside the plain Qt reference\n")
print("| | ours | reference | ours/reference |\n|---|---|---|---|")
for label, a, b, unit in [
        ("resident memory at first paint (VmHWM), Wayland, median of 5",
         hwm("ours-wayland"), hwm("ref-wayland"), "MiB"),
        ("the same on X11 (Xvfb), median of 5", hwm("ours-xcb"), hwm("ref-xcb"), "MiB"),
        (f"start-up to exit after first paint, Wayland, median of {runs}",
         startup["ours"], startup["reference"], "ms")]:
    print(f"| {label} | {a:.1f} {unit} | {b:.1f} {unit} | {a / b:.2f} |")
print(f"\nOurs on Wayland without Qt's EGL client-buffer integration: "
      f"{hwm('ours-noegl'):.1f} MiB (Wayland/X11 with it: {hwm('ours-wayland') / hwm('ours-xcb'):.2f}).\n")
def table(title, a, b, names):
    print(f"## {title}\n")
    sys.stdout.flush()
    subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(results)),
                    "..", "..", "bench", "smaps.py"), os.path.join(results, a),
                    os.path.join(results, b), "--names", *names], check=True)
    print()
table("Ours, Wayland against X11: resident KiB by mapping", "smaps-ours-wayland", "smaps-ours-xcb", ["Wayland", "X11"])
table("Wayland, ours against the reference", "smaps-ours-wayland", "smaps-ref-wayland", ["ours", "reference"])
PY
cat "$out/wayland.md"
