#!/usr/bin/env bash
# Builds the layout reader's fuzz target with clang in build-fuzz/ and runs it for a bounded
# time: first every input of regressions/ once, then new inputs grown from the stored
# layouts. A crash, hang, leak or fault is saved in build-fuzz/findings/ and fails the run.
#   tests/fuzz/run.sh [SECONDS]     default 60
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
here=tests/fuzz
build="build-fuzz"

clang=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$clang" ]; then
  echo "clang++ not found (Debian: clang-14 and libclang-rt-14-dev)" >&2
  exit 2
fi
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" >/dev/null
fuzzer=$build/fuzz_layout

if compgen -G "$here/regressions/*" >/dev/null; then
  echo "Replaying $here/regressions/"
  "$fuzzer" -rss_limit_mb=2048 -timeout=5 "$here"/regressions/*
fi

# The corpus grows in the build folder; the stored layouts seed it.
mkdir -p "$build/corpus" "$build/findings"
cp forms/*.form "$build/corpus/"
echo "Fuzzing the layout reader for ${seconds}s"
"$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=5 -max_len=4096 \
  -dict="$here/layout.dict" -artifact_prefix="$build/findings/" -print_final_stats=1 \
  "$build/corpus" 2>"$build/fuzz.log" || {
  tail -n 60 "$build/fuzz.log" >&2
  # The input too, so that a CI log is enough to reproduce it (save it in regressions/).
  for found in "$build"/findings/*; do
    [ -f "$found" ] && { echo "== $found, base64:" >&2; base64 "$found" >&2; }
  done
  echo "The fuzzer found a fault; the input is in $build/findings/ (log: $build/fuzz.log)" >&2
  exit 1
}
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$build/fuzz.log" || true
echo "No fault found"
