#!/usr/bin/env bash
# Installs the .deb that deb.sh made on this machine the way a user would (apt-get), starts
# the installed program from the desktop entry's Exec= on a private display, closes its
# window, and removes the package again with dpkg -r, checking that its files are gone.
#   install.sh PACKAGE_DIR
# Needs root (skipped otherwise, exit 77). It changes /usr, so it is meant for test machines.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
pkg=productdemo
app_id=io.github.productdemo.ProductDemo
files=(
    /usr/bin/ProductDemo
    "/usr/share/applications/$app_id.desktop"
    "/usr/share/metainfo/$app_id.metainfo.xml"
    /usr/share/doc/productdemo/copyright
    /usr/share/doc/productdemo/changelog.gz
    /usr/share/man/man1/ProductDemo.1.gz
)
for size in 16 24 32 48 256; do files+=("/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"); done

if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: installing $pkg into /usr needs root; run the tests as root to cover the installed program"
    exit 77
fi
debs=("$dir"/"$pkg"_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
    echo "expected one ${pkg}_*.deb in $dir (made by the install.package test), found: ${debs[*]}"
    exit 1
fi
deb=$(realpath "${debs[0]}")

failed=0
ok() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failed=1; }

# One run at a time on this machine, whichever build folder it comes from.
lock_dir=/run/lock
[[ -w $lock_dir ]] || lock_dir=/tmp
exec 9>"$lock_dir/productdemo-install-test.lock"
flock -w 600 9 || { echo "another install test still holds $lock_dir/productdemo-install-test.lock"; exit 1; }

export DEBIAN_FRONTEND=noninteractive
status() { dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || echo not-installed; }
purge() {
    [[ $(status) == not-installed ]] && return 0
    dpkg --purge "$pkg" || dpkg --purge --force-remove-reinstreq "$pkg"
}

program_pid=""
log=$(mktemp -d "${TMPDIR:-/tmp}/productdemo-install.XXXXXX")
cleanup() {
    if [[ -n $program_pid ]] && kill -0 "$program_pid" 2>/dev/null; then
        kill "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null || true
    fi
    display_stop 2>/dev/null || true
    # Never leave the package behind, whatever failed.
    purge >/dev/null 2>&1 || echo "could not remove $pkg; remove it with: dpkg --purge $pkg"
    rm -rf "$log"
}
trap cleanup EXIT

# --- a run that was interrupted may have left dpkg half-way or the package installed
if [[ -n $(ls -A /var/lib/dpkg/updates 2>/dev/null) ]]; then
    echo "dpkg was interrupted earlier; finishing its work first (dpkg --configure -a)"
    dpkg --configure -a
fi
if [[ $(status) != not-installed ]]; then
    echo "$pkg is already there ($(status)), probably left by an interrupted run; removing it first"
    purge
fi

# --- install
if apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" >"$log/apt.log" 2>&1; then
    ok "apt-get install $(basename "$deb")"
else
    cat "$log/apt.log"
    fail "apt-get install $(basename "$deb")"
    exit 1
fi
if [[ $(status) == installed ]]; then ok "dpkg says installed"; else fail "dpkg says $(status)"; fi
listed=$(dpkg -L "$pkg")
for f in "${files[@]}"; do
    if [[ -f $f ]] && grep -qxF "$f" <<<"$listed"; then ok "installed $f"; else fail "not installed: $f"; fi
done

# --- start it as the desktop does: Exec= of the installed entry, found on PATH
desktop=/usr/share/applications/$app_id.desktop
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
program=$(command -v "$exec_name" || true)
if [[ $program != /usr/bin/ProductDemo ]]; then
    fail "Exec=$exec_name resolves to '$program', not /usr/bin/ProductDemo"
    exit 1
fi
ok "Exec=$exec_name is $program"

# shellcheck source=../env/display.sh
source "$here/../env/display.sh"
display_start
(cd "$log" && exec env QT_QPA_PLATFORM=xcb "$program" >"$log/program.log" 2>&1) &
program_pid=$!
window=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$program_pid" --name '^FrmMain$' \
    2>/dev/null | head -n 1 || true)
if [[ -n $window ]]; then
    ok "window FrmMain appeared"
    # The desktop matches a window to its entry by WM_CLASS: the entry's StartupWMClass.
    wm_class=$(xprop -id "$window" WM_CLASS)
    startup_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
    if grep -qF "\"$startup_class\"" <<<"$wm_class"; then
        ok "StartupWMClass=$startup_class matches $wm_class"
    else
        fail "StartupWMClass=$startup_class does not match $wm_class"
    fi
    if xprop -id "$window" -len 16 _NET_WM_ICON | grep -q '='; then ok "window has an icon"; else fail "window has no icon"; fi

    "$here/close-window.py" "$window"
    for ((i = 0; i < 200; i++)); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$program_pid" 2>/dev/null; then
        fail "program still running 20 s after its main window was closed"
    else
        rc=0
        wait "$program_pid" || rc=$?
        program_pid=""
        if [[ $rc -eq 0 ]]; then ok "closing the main window ended the program (exit 0)"; else fail "program exited with $rc"; fi
    fi
else
    fail "no window FrmMain of the installed program within 30 s"
fi
if [[ $failed -ne 0 && -s $log/program.log ]]; then
    echo "--- program output"
    cat "$log/program.log"
fi
display_stop

# --- remove
if dpkg -r "$pkg" >"$log/dpkg.log" 2>&1; then ok "dpkg -r $pkg"; else cat "$log/dpkg.log"; fail "dpkg -r $pkg"; fi
if [[ $(status) == not-installed ]]; then ok "dpkg says not-installed"; else fail "dpkg says $(status) after dpkg -r"; fi
for f in "${files[@]}" /usr/share/doc/productdemo; do
    if [[ -e $f ]]; then fail "still there after removal: $f"; fi
done
[[ $failed -ne 0 ]] || ok "all files removed"
exit "$failed"
