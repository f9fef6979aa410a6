#!/usr/bin/env bash
# Builds the fuzz targets of the layout's two readers (the text's and the compiled form's)
# with clang in build-fuzz/ and runs each for a bounded time: first every input of
# regressions/<target>/ once, then new inputs grown from the stored layouts. A crash, hang,
# leak or fault is saved in build-fuzz/findings/<target>/ and fails the run.
#   tests/fuzz/run.sh [SECONDS]     per target, default 60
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

# fuzz TARGET DICTIONARY SEED...: every input of regressions/TARGET/ once, then SECONDS of new
# inputs grown from the seeds.
fuzz() {
  local target=$1 dict=$2; shift 2
  local fuzzer=$build/$target corpus=$build/corpus/$target findings=$build/findings/$target
  local log=$build/$target.log
  if compgen -G "$here/regressions/$target/*" >/dev/null; then
    echo "Replaying $here/regressions/$target/"
    "$fuzzer" -rss_limit_mb=2048 -timeout=5 "$here/regressions/$target"/*
  fi
  # The corpus grows in the build folder; the stored layouts seed it.
  mkdir -p "$corpus" "$findings"
  cp "$@" "$corpus/"
  echo "Fuzzing $target for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=5 -max_len=4096 \
    -dict="$dict" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" 2>"$log" || {
    tail -n 60 "$log" >&2
    # The input too, so that a CI log is enough to reproduce it (save it in regressions/).
    for found in "$findings"/*; do
      [ -f "$found" ] && { echo "== $found, base64:" >&2; base64 "$found" >&2; }
    done
    echo "The fuzzer found a fault; the input is in $findings/ (log: $log)" >&2
    exit 1
  }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$log" || true
}

# The text reader, from the stored layouts' texts.
fuzz fuzz_layout "$here/layout.dict" forms/*.form
# The compiled form's reader, from the stored layouts as the build compiles them.
mkdir -p "$build/seeds"
for form in forms/*.form; do
  "$build/layoutc" --binary "$build/seeds/$(basename "$form" .form).bin" "$form"
done
fuzz fuzz_compiled_layout "$here/compiled.dict" "$build"/seeds/*.bin
echo "No fault found"
