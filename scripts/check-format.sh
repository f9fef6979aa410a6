#!/usr/bin/env bash
# Checks that our own C++ files are laid out as .clang-format says; changes nothing.
#   scripts/check-format.sh            ProductDemo.cpp and everything in forms/ ui/ tests/ bench/ tools/
#   scripts/check-format.sh FILE...    just these
# Exit status 1 with clang-format's findings when a file is off; `clang-format-14 -i FILE`
# rewrites one. Build folders are never looked at.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$clang_format" >/dev/null; then
    echo "$clang_format not found (scripts/install-deps.sh linux installs it)" >&2
    exit 2
fi

if [ $# -gt 0 ]; then
    files=("$@")
else
    dirs=()
    for d in forms ui tests bench tools; do [ -d "$d" ] && dirs+=("$d"); done
    mapfile -t files < <({ echo ProductDemo.cpp
        find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \); } | sort)
fi

off=()
for f in "${files[@]}"; do
    "$clang_format" --style=file --dry-run -Werror "$f" || off+=("$f")
done
if [ ${#off[@]} -ne 0 ]; then
    echo >&2
    echo "${#off[@]} of ${#files[@]} files are not formatted as .clang-format says:" >&2
    printf '  %s\n' "${off[@]}" >&2
    exit 1
fi
echo "All ${#files[@]} file(s) are formatted as .clang-format says"
