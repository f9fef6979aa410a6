# shellcheck shell=bash
# 32-bit Wine prefix for GUI tests.
#
#   source tests/env/wine-prefix.sh
#   wine_prefix_init CACHE_DIR [DPI]   # DPI defaults to 96; exports WINEPREFIX
#   wine ./ProductDemo.exe &           # on the display from display.sh
#   ...
#   wine_stop
#
# Making a prefix takes ~10 s, so it is built once per DPI in CACHE_DIR
# (CACHE_DIR/win32-dpiN, guarded by flock) and reused afterwards. Every
# wine_prefix_init call then gets its own session prefix, a clone of that
# template (binaries hard-linked, registry and other writable files copied),
# so each test has a wineserver and a registry of its own: tests running in
# parallel cannot see or kill each other's programs, and nothing a program
# writes ends up in the template.
#
# After wine_prefix_init these are set:
#   WINEPREFIX        the session prefix (removed again by wine_stop)
#   WINE_PREFIX_TEMPLATE, WINE_PREFIX_DPI
#   WINEARCH=win32, WINEDEBUG (-all unless already set), WINEDLLOVERRIDES
#   WINE_PREFIX_WATCHDOG_PID
# WINE_PREFIX_KEEP=1 keeps the session prefix after wine_stop (debugging).
#
# Debian starts wineserver with -p0: the session ends 1-2 s after the last
# program exits, and a program started after that pays the full start
# (~1 s instead of ~0.2 s). A test that starts programs one after another can run
# `wineserver -p` once after wine_prefix_init; wine_stop ends it.

# Bump when the template contents change so old caches get rebuilt.
_WINE_PREFIX_REVISION=2

# Faces that Chinese UIs ask for; all are drawn with WenQuanYi Micro Hei.
_WINE_PREFIX_CJK_FACES=(
    "SimSun" "NSimSun" "宋体" "新宋体" "SimSun-ExtB"
    "SimHei" "黑体" "KaiTi" "楷体" "FangSong" "仿宋"
    "Microsoft YaHei" "Microsoft YaHei UI" "微软雅黑"
    "PMingLiU" "MingLiU" "新細明體" "細明體"
    "Microsoft JhengHei" "Microsoft JhengHei UI"
    "MS UI Gothic" "MS Gothic" "Gulim" "Malgun Gothic"
)

# Faces Wine falls back to when a program asks for one that is not there
# (Arial, Segoe UI, ...). They have no CJK glyphs, and only the EDIT control
# falls back further by itself; STATIC text, DrawText and TextOut would show
# boxes. Linking them to WenQuanYi keeps their Latin letters and draws CJK
# like font linking does on Chinese Windows.
_WINE_PREFIX_LINKED_FACES=(
    "DejaVu Sans" "DejaVu Serif" "DejaVu Sans Mono"
    "Liberation Sans" "Liberation Serif" "Liberation Mono"
)

# _wine_prefix_multi_sz STRING: STRING as a REG_MULTI_SZ with one entry, in
# the hex(7) notation of .reg files.
_wine_prefix_multi_sz() {
    { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; printf '\0\0\0\0'; } |
        od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /,/g'
}

_wine_prefix_stamp() {
    # The wine build matters: a newer one would update the prefix on first
    # start, which takes seconds and pops up a dialog.
    printf 'rev=%s wine=%s inf=%s\n' "$_WINE_PREFIX_REVISION" "$(wine --version 2>/dev/null)" \
        "$(stat -c %Y /usr/share/wine/wine.inf 2>/dev/null)"
}

# _wine_prefix_reg DPI: registry settings of the template, as a .reg file
# in UTF-16LE (regedit reads non-ASCII names reliably only that way).
_wine_prefix_reg() {
    local dpi=$1 hex face
    hex=$(printf '%08x' "$dpi")
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        # Wine 8 takes the DPI from HKCU\Control Panel\Desktop first, then
        # from the hardware profile key; X resources (Xft.dpi) are ignored.
        printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%s\r\n\r\n' "$hex"
        printf '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]\r\n"LogPixels"=dword:%s\r\n\r\n' "$hex"
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
        for face in "${_WINE_PREFIX_CJK_FACES[@]}"; do
            printf '"%s"="WenQuanYi Micro Hei"\r\n' "$face"
        done
        printf '\r\n'
        printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
        for face in "${_WINE_PREFIX_LINKED_FACES[@]}"; do
            printf '"%s"=hex(7):%s\r\n' "$face" "$(_wine_prefix_multi_sz "wqy-microhei.ttc,WenQuanYi Micro Hei")"
        done
        printf '\r\n'
        # A crash must end the process, not wait for someone to click the
        # crash dialog.
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
        # No .desktop files or menu entries in $HOME.
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\DllOverrides]\r\n"winemenubuilder.exe"=""\r\n\r\n'
    } | iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; }
}

# _wine_prefix_build DIR DPI LOG: make a template prefix in DIR.
_wine_prefix_build() {
    local dir=$1 dpi=$2 log=$3
    # No DISPLAY: the "updating configuration" window is not shown and the
    # build works without an X server.
    env -u DISPLAY WINEPREFIX="$dir" wineboot -i >>"$log" 2>&1 || return 1
    WINEPREFIX="$dir" wineserver -w

    local fonts=$dir/drive_c/windows/Fonts f
    mkdir -p "$fonts"
    for f in /usr/share/wine/fonts/tahoma*.ttf; do
        [[ -e $f ]] || { echo "no $f (package fonts-wine)" >>"$log"; return 1; }
        cp "$f" "$fonts/"
    done

    # The user folders point into $HOME; make them plain folders so
    # programs under test cannot write into the real home.
    local link
    while IFS= read -r -d '' link; do
        rm -f "$link" && mkdir -p "$link"
    done < <(find "$dir/drive_c/users" -type l -print0)

    _wine_prefix_reg "$dpi" >"$dir/drive_c/testenv.reg"
    env -u DISPLAY WINEPREFIX="$dir" wine regedit /S 'C:\testenv.reg' >>"$log" 2>&1
    WINEPREFIX="$dir" wineserver -w
    rm -f "$dir/drive_c/testenv.reg"
    # regedit says nothing when it fails; look at what got saved.
    awk -v want="$(printf '%08x' "$dpi")" '
        /^\[/ { sec = $0 }
        sec ~ /^\[Control Panel\\\\Desktop\]/ && tolower($0) == "\"logpixels\"=dword:" want { dpi = 1 }
        sec ~ /^\[Software\\\\Wine\\\\Fonts\\\\Replacements\]/ && /WenQuanYi/ { cjk = 1 }
        END { exit !(dpi && cjk) }' "$dir/user.reg" || {
        echo "registry import did not take" >>"$log"
        return 1
    }
    return 0
}

# _wine_prefix_clone TEMPLATE DEST: session prefix sharing the big binaries.
_wine_prefix_clone() {
    local src=$1 dst=$2
    cp -al "$src/." "$dst/" || return 1
    # Everything that is not a binary gets a copy of its own, so that
    # writes (registry, ini files, user folders) never reach the template.
    (cd "$src" && find . -type f ! \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.drv' \
        -o -iname '*.sys' -o -iname '*.nls' -o -iname '*.msstyles' -o -iname '*.tt[fc]' \
        -o -iname '*.fon' -o -iname '*.ocx' -o -iname '*.cpl' -o -iname '*.acm' -o -iname '*.ax' \
        -o -iname '*.tlb' -o -iname '*.ds' -o -iname '*.mui' \) -print0 |
        xargs -0 cp -p --parents --remove-destination -t "$dst")
}

# _wine_prefix_prune DIR: drop session prefixes whose test shell is gone
# (left behind when a whole process tree was killed, watchdog included).
_wine_prefix_prune() {
    local s pid
    for s in "$1"/dpi*.*; do
        [[ -d $s ]] || continue
        pid=$(cat "$s/.testenv-owner" 2>/dev/null) || pid=""
        # a session still being cloned has no owner file yet; give it time
        if [[ -z $pid ]]; then
            [[ -n $(find "$s" -maxdepth 0 -mmin +10 2>/dev/null) ]] || continue
        elif kill -0 "$pid" 2>/dev/null; then
            continue
        fi
        WINEPREFIX="$s" wineserver -k 2>/dev/null
        rm -rf "$s"
    done
}

wine_prefix_init() {
    local cache=${1:?usage: wine_prefix_init CACHE_DIR [DPI]} dpi=${2:-96}
    if [[ ! $dpi =~ ^[0-9]+$ ]] || ((dpi < 48 || dpi > 480)); then
        echo "wine_prefix_init: bad DPI '$dpi'" >&2
        return 2
    fi
    if [[ -n ${WINE_PREFIX_WATCHDOG_PID:-} ]]; then
        echo "wine_prefix_init: $WINEPREFIX still in use, call wine_stop first" >&2
        return 1
    fi
    local tool
    for tool in wine wineboot wineserver flock iconv; do
        command -v "$tool" >/dev/null || { echo "wine_prefix_init: $tool not installed" >&2; return 1; }
    done
    mkdir -p "$cache" || return 1
    cache=$(cd "$cache" && pwd)

    export WINEARCH=win32
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

    local tmpl=$cache/win32-dpi$dpi stamp
    stamp=$(_wine_prefix_stamp)
    # One builder per DPI; the others wait here and then reuse its work.
    (
        flock -w 900 9 || { echo "wine_prefix_init: timed out waiting for $tmpl.lock" >&2; exit 1; }
        if [[ -d $tmpl && "$(cat "$tmpl/.testenv-stamp" 2>/dev/null)" == "$stamp" ]]; then
            exit 0
        fi
        rm -rf "$tmpl" "$tmpl.new"
        mkdir -p "$tmpl.new"
        if ! _wine_prefix_build "$tmpl.new" "$dpi" "$cache/win32-dpi$dpi.log" 9>&-; then
            echo "wine_prefix_init: could not make $tmpl:" >&2
            tail -n 20 "$cache/win32-dpi$dpi.log" >&2
            WINEPREFIX="$tmpl.new" wineserver -k 2>/dev/null
            rm -rf "$tmpl.new"
            exit 1
        fi
        printf '%s\n' "$stamp" >"$tmpl.new/.testenv-stamp"
        mv "$tmpl.new" "$tmpl"
    ) 9>"$tmpl.lock" || return 1

    mkdir -p "$cache/sessions"
    _wine_prefix_prune "$cache/sessions"
    local session
    session=$(mktemp -d "$cache/sessions/dpi$dpi.XXXXXX") || return 1
    # Owned from the start: the clone copies the template's old times onto the folder, and a
    # parallel prune must not take it for an abandoned one while it is being cloned.
    local owner=$BASHPID
    echo "$owner" >"$session/.testenv-owner"
    # Shared lock: a rebuild of the template waits until the clone is done.
    if ! (flock -s -w 900 9 && _wine_prefix_clone "$tmpl" "$session") 9>"$tmpl.lock"; then
        echo "wine_prefix_init: could not clone $tmpl" >&2
        rm -rf "$session"
        return 1
    fi

    # Watchdog: if the test shell dies without wine_stop, kill this
    # session's wine processes and drop the session prefix.
    # Detached (setsid) so that a plain `wait` in the test does not wait for
    # it and a kill of the test's process group does not take it along.
    # shellcheck disable=SC2016 # expanded by the watchdog's own shell
    WINE_PREFIX_WATCHDOG_PID=$(setsid bash -c '
        trap "kill \$t 2>/dev/null; exit 0" TERM
        tail --pid="$1" -f /dev/null & t=$!
        wait "$t"
        WINEPREFIX="$2" wineserver -k 2>/dev/null
        rm -rf "$2"
    ' wine-watchdog "$owner" "$session" </dev/null >/dev/null 2>&1 & echo $!)
    export WINEPREFIX=$session
    WINE_PREFIX_TEMPLATE=$tmpl
    # shellcheck disable=SC2034 # for the caller
    WINE_PREFIX_DPI=$dpi
    return 0
}

# wine_stop: kill every process of this session's prefix, wait for its
# wineserver to exit and remove the session prefix.
wine_stop() {
    [[ -n ${WINEPREFIX:-} ]] || return 0
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    if [[ -n ${WINE_PREFIX_WATCHDOG_PID:-} ]]; then
        kill -TERM "$WINE_PREFIX_WATCHDOG_PID" 2>/dev/null
        if [[ -z ${WINE_PREFIX_KEEP:-} && -n ${WINE_PREFIX_TEMPLATE:-} && $WINEPREFIX == */sessions/* ]]; then
            rm -rf "$WINEPREFIX"
        fi
        unset WINEPREFIX WINE_PREFIX_TEMPLATE WINE_PREFIX_DPI WINE_PREFIX_WATCHDOG_PID
    fi
    return 0
}
