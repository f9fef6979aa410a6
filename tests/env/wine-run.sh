#!/usr/bin/env bash
# Runs a Windows program under Wine as the tests need it: on an X display of its own (Xvfb
# with openbox, display.sh) and in a Wine prefix of its own (wine-prefix.sh: Tahoma, CJK font
# replacements), then stops that Wine session. The exit status is the program's.
#
#   tests/env/wine-run.sh [--interactive] PROGRAM.exe [ARGS...]
#
#   --interactive     on the caller's display ($DISPLAY) instead of a private one
#   WINE_RUN_DPI      the screen's density, 96 unless set
#   WINE_RUN_CACHE    where the prepared prefixes are kept, ~/.cache/productdemo-wine unless set
#
# The Windows build names it as its emulator (ui/win32/backend.cmake), so ctest runs every test
# program through it and tests can run side by side.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=display.sh
source "$here/display.sh"
# shellcheck source=wine-prefix.sh
source "$here/wine-prefix.sh"

interactive=""
if [[ ${1:-} == --interactive ]]; then
    interactive=1
    shift
fi
if (($# < 1)); then
    echo "usage: $0 [--interactive] PROGRAM.exe [ARGS...]" >&2
    exit 2
fi

dpi=${WINE_RUN_DPI:-96}
cache=${WINE_RUN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/productdemo-wine}

cleanup() {
    wine_stop  # wineserver -k: every process of this session's prefix goes
    [[ -n $interactive ]] || display_stop
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if [[ -z $interactive ]]; then
    display_start "$dpi" || exit 1
elif [[ -z ${DISPLAY:-} ]]; then
    echo "wine-run.sh: --interactive needs a display, and DISPLAY is not set" >&2
    exit 1
fi
wine_prefix_init "$cache" "$dpi" || exit 1

# In the background, so that a signal (a test's timeout) is handled at once.
wine "$@" </dev/null &
wait $!
