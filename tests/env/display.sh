# shellcheck shell=bash
# Private X display for GUI tests: Xvfb + openbox.
#
#   source tests/env/display.sh
#   display_start [DPI]     # DPI defaults to 96; exports DISPLAY
#   ...                     # run the program, xdotool, xprop, import ...
#   display_stop
#
# Each call of display_start gets its own display number (Xvfb -displayfd),
# so tests can run in parallel. A watchdog tears the display down if the
# shell that started it dies without calling display_stop.
#
# After display_start these are set:
#   DISPLAY            :N of the new display
#   DISPLAY_DPI        the DPI asked for (Xft.dpi and Xvfb -dpi)
#   DISPLAY_DIR        scratch folder with xvfb.log and openbox.log
#   DISPLAY_XVFB_PID, DISPLAY_WM_PID, DISPLAY_WATCHDOG_PID

_DISPLAY_ENV_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Xvfb, openbox and the watchdog are started detached (setsid, parent is
# init), so a plain `wait` in a test does not hang on them and a kill of the
# test's process group leaves the watchdog alive to clean up.

# _display_alive PID: the process exists and is not a zombie.
_display_alive() {
    local st
    st=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    [[ -n $st && ${st%% *} != Z ]]
}

# _display_reap PID...: TERM the processes and wait until they are gone;
# KILL whatever is still there after 5 s.
_display_reap() {
    local pid i
    for pid in "$@"; do
        [[ -n $pid ]] && kill -TERM "$pid" 2>/dev/null
    done
    for pid in "$@"; do
        [[ -n $pid ]] || continue
        for ((i = 0; i < 100; i++)); do
            _display_alive "$pid" || break
            sleep 0.05
        done
        _display_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    done
    return 0
}

display_start() {
    local dpi=${1:-96}
    if [[ ! $dpi =~ ^[0-9]+$ ]] || ((dpi < 24 || dpi > 960)); then
        echo "display_start: bad DPI '$dpi'" >&2
        return 2
    fi
    if [[ -n ${DISPLAY_XVFB_PID:-} ]] && _display_alive "$DISPLAY_XVFB_PID"; then
        echo "display_start: display $DISPLAY already started by this shell" >&2
        return 1
    fi
    local tool
    for tool in Xvfb openbox xprop xrdb; do
        command -v "$tool" >/dev/null || { echo "display_start: $tool not installed" >&2; return 1; }
    done

    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/testdisplay.XXXXXX") || return 1

    # Xvfb writes the display number it grabbed to fd 3 once it accepts
    # connections; nothing else has to guess a free number.
    : >"$dir/displayfd"
    local xvfb num="" i
    xvfb=$(setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi "$dpi" -noreset -nolisten tcp \
        3>"$dir/displayfd" </dev/null >"$dir/xvfb.log" 2>&1 & echo $!)
    for ((i = 0; i < 200; i++)); do
        # read succeeds only once the terminating newline is there
        if IFS= read -r num <"$dir/displayfd" && [[ $num =~ ^[0-9]+$ ]]; then
            break
        fi
        num=""
        _display_alive "$xvfb" || break
        sleep 0.05
    done
    if [[ -z $num ]]; then
        echo "display_start: Xvfb did not come up:" >&2
        cat "$dir/xvfb.log" >&2
        _display_reap "$xvfb"
        rm -rf "$dir"
        return 1
    fi

    local disp=":$num"
    # Toolkits that honour Xft.dpi (Qt, GTK) scale by it; -nocpp because xrdb
    # would otherwise pipe the line through the C preprocessor.
    printf 'Xft.dpi: %s\n' "$dpi" | DISPLAY=$disp xrdb -nocpp -merge

    # Our own config (no key bindings, no animations); own XDG folders so a
    # user's ~/.config/openbox cannot leak in.
    local wm
    wm=$(DISPLAY=$disp XDG_CONFIG_HOME=$dir XDG_CACHE_HOME=$dir XDG_DATA_HOME=$dir \
        setsid openbox --sm-disable --config-file "$_DISPLAY_ENV_HERE/openbox-rc.xml" \
        </dev/null >"$dir/openbox.log" 2>&1 & echo $!)
    local up=""
    for ((i = 0; i < 200; i++)); do
        # the root property names the WM's check window, which must carry
        # the same property (EWMH); a stale root entry alone does not count
        local check
        check=$(DISPLAY=$disp xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
        if [[ -n $check ]] && DISPLAY=$disp xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            up=1
            break
        fi
        _display_alive "$wm" || break
        sleep 0.05
    done
    if [[ -z $up ]]; then
        echo "display_start: openbox did not come up on $disp:" >&2
        cat "$dir/openbox.log" >&2
        _display_reap "$wm" "$xvfb"
        rm -rf "$dir"
        return 1
    fi

    # Watchdog: when the owning shell goes away (test killed by a timeout,
    # set -e exit without a trap...), take the display down with it.
    local owner=$BASHPID
    # shellcheck disable=SC2016 # expanded by the watchdog's own shell
    DISPLAY_WATCHDOG_PID=$(setsid bash -c '
        trap "kill \$t 2>/dev/null; exit 0" TERM
        tail --pid="$1" -f /dev/null & t=$!
        wait "$t"
        kill -TERM "$2" "$3" 2>/dev/null
        sleep 2
        kill -KILL "$2" "$3" 2>/dev/null
        rm -rf "$4"
    ' display-watchdog "$owner" "$wm" "$xvfb" "$dir" </dev/null >/dev/null 2>&1 & echo $!)

    DISPLAY_PREVIOUS=${DISPLAY-}
    DISPLAY_PREVIOUS_SET=${DISPLAY+1}
    export DISPLAY=$disp
    # shellcheck disable=SC2034 # for the caller
    DISPLAY_DPI=$dpi
    DISPLAY_DIR=$dir
    DISPLAY_XVFB_PID=$xvfb
    DISPLAY_WM_PID=$wm
    return 0
}

display_stop() {
    [[ -n ${DISPLAY_XVFB_PID:-} ]] || return 0
    # Watchdog first so it does not race us; then the WM, then the server.
    [[ -n ${DISPLAY_WATCHDOG_PID:-} ]] && kill -TERM "$DISPLAY_WATCHDOG_PID" 2>/dev/null
    _display_reap "${DISPLAY_WM_PID:-}"
    _display_reap "$DISPLAY_XVFB_PID"
    [[ -n ${DISPLAY_DIR:-} ]] && rm -rf "$DISPLAY_DIR"
    if [[ -n ${DISPLAY_PREVIOUS_SET:-} ]]; then
        export DISPLAY=$DISPLAY_PREVIOUS
    else
        unset DISPLAY
    fi
    unset DISPLAY_DPI DISPLAY_DIR DISPLAY_XVFB_PID DISPLAY_WM_PID DISPLAY_WATCHDOG_PID \
        DISPLAY_PREVIOUS DISPLAY_PREVIOUS_SET
    return 0
}
