# Sourced by the package tests: one line per check, and the package made with CPack.
# shellcheck shell=bash

failed=0
ok() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failed=1; }
# check WHAT COMMAND...: COMMAND's output is shown only when it fails
check() {
    local what=$1 output
    shift
    if output=$("$@" 2>&1); then ok "$what"; else fail "$what"; [[ -z $output ]] || echo "$output"; fi
}

# make_package BUILD_DIR OUT_DIR GENERATOR: a fresh OUT_DIR holding what CPack makes
make_package() {
    rm -rf "$2"
    mkdir -p "$2"
    if ! cpack --config "$1/CPackConfig.cmake" -G "$3" -B "$2" >"$2/cpack.log" 2>&1; then
        cat "$2/cpack.log"
        echo "cpack failed"
        exit 1
    fi
}
