#!/usr/bin/env bash
# Runs clang-tidy 14 with .clang-tidy over our own sources of the Linux build, compiled as
# build/compile_commands.json says (so build first); every warning counts as an error.
#   scripts/run-clang-tidy.sh            ProductDemo.cpp and the sources in forms/ ui/ tests/ bench/ tools/
#   scripts/run-clang-tidy.sh FILE...    just these (they must be in the build)
#   BUILD_DIR=build-asan scripts/run-clang-tidy.sh    another Linux build folder
# Findings in our headers count too; Qt's, the system's and generated ones do not.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
tidy=${CLANG_TIDY:-clang-tidy-14}
if ! command -v "$tidy" >/dev/null; then
    echo "$tidy not found (scripts/install-deps.sh linux installs it)" >&2
    exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: build the Linux program first" >&2
    echo "  cmake -S . -B $build -G Ninja && cmake --build $build" >&2
    exit 2
fi

ours="^$root/(ProductDemo\\.cpp|(forms|ui|tests|bench|tools)/)"
mapfile -t built < <(/usr/bin/python3 -c '
import json, os, sys
for e in json.load(open(sys.argv[1])):
    print(os.path.normpath(os.path.join(e["directory"], e["file"])))' "$build/compile_commands.json" |
    grep -E "$ours" | sort -u)
if [ $# -gt 0 ]; then
    files=()
    for f in "$@"; do
        f=$(realpath "$f")
        if printf '%s\n' "${built[@]}" | grep -qxF "$f"; then
            files+=("$f")
        else
            echo "not compiled in the Linux build ($build), skipped: ${f#"$root"/}" >&2
        fi
    done
else
    files=("${built[@]}")
fi
[ ${#files[@]} -gt 0 ] || { echo "nothing to check" >&2; exit 2; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# One report per source, so that parallel runs do not interleave.
tidy_one() {
    local report
    report=$out/$(tr / _ <<<"${1#"$root"/}")
    "$tidy" -p "$build" --quiet --header-filter="$ours" "$1" >"$report.log" 2>&1 || touch "$report.failed"
}
export -f tidy_one
export tidy build ours out root
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 1 bash -c 'tidy_one "$1"' tidy_one

for f in "${files[@]}"; do
    report=$out/$(tr / _ <<<"${f#"$root"/}")
    grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings' "$report.log" || true
done
# A header's findings come once per source that includes it: list each place once.
findings=$(cat "$out"/*.log |
    sed -nE "s#^$root/##; s#^([^ :]+):([0-9]+):[0-9]+: (warning|error): (.*)\$#\1:\2: \4#p" |
    sed 's/,-warnings-as-errors]$/]/' | sort -u -t: -k1,1 -k2,2n)
failed=$(find "$out" -name '*.failed' | wc -l)
if [ "$failed" -ne 0 ] || [ -n "$findings" ]; then
    echo
    echo "clang-tidy: $(grep -c . <<<"$findings") finding(s) in ${#files[@]} source(s):"
    [ -z "$findings" ] || sed 's/^/  /' <<<"$findings"
    exit 1
fi
echo "clang-tidy: no findings in ${#files[@]} source(s)"
