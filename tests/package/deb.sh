#!/usr/bin/env bash
# Builds the .deb with CPack and checks what it would put on a system: its control fields,
# exactly the files we mean to ship, and a desktop entry, icons and metainfo that validate
# and agree with each other.
#   deb.sh BUILD_DIR OUT_DIR      leaves the package in OUT_DIR for install.sh
set -euo pipefail
build=$1 out=$2
app_id=io.github.productdemo.ProductDemo
sizes=(16 24 32 48 256)

# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"
make_package "$build" "$out" DEB
debs=("$out"/productdemo_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
    echo "expected one productdemo_*.deb in $out, found: ${debs[*]}"
    exit 1
fi
deb=${debs[0]}
echo "package: $deb"

# --- control fields
field() { dpkg-deb -f "$deb" "$1"; }
check "Package: productdemo" test "$(field Package)" = productdemo
check "Architecture: this machine's" test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "Maintainer" test "$(field Maintainer)" = "ProductDemo developers <dev@productdemo.example>"
check "Section and Priority" test -n "$(field Section)" -a -n "$(field Priority)"
# Computed from the binary by dpkg-shlibdeps; a hand-written list would go stale.
depends=$(field Depends | sed 's/[,|]/\n/g' | awk '{print $1}')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    check "Depends on $lib" grep -qxF "$lib" <<<"$depends"
done
# On a Wayland desktop Qt's Wayland platform runs it natively rather than through XWayland.
recommends=$(field Recommends | sed 's/[,|]/\n/g' | awk '{print $1}')
check "Recommends qt6-wayland" grep -qxF qt6-wayland <<<"$recommends"

# --- Debian's own checks: no error and no warning (information and pedantic notes aside)
if command -v lintian >/dev/null; then
    lintian_out=$(lintian --fail-on error,warning "$deb" 2>&1) && lintian_rc=0 || lintian_rc=$?
    lintian_out=$(grep -v 'running with root privileges' <<<"$lintian_out" || true)
    if [[ $lintian_rc -eq 0 ]] && ! grep -q '^[EW]: ' <<<"$lintian_out"; then
        ok "lintian: no error, no warning"
    else
        fail "lintian (exit $lintian_rc):"
        echo "$lintian_out"
    fi
else
    fail "lintian is not installed (scripts/install-deps.sh linux installs it)"
fi

# --- contents: what we ship and nothing else (no test programs, no headers)
expected=(
    ./usr/bin/ProductDemo
    "./usr/share/applications/$app_id.desktop"
    "./usr/share/metainfo/$app_id.metainfo.xml"
    ./usr/share/doc/productdemo/copyright
    ./usr/share/doc/productdemo/changelog.gz
    ./usr/share/man/man1/ProductDemo.1.gz
)
for size in "${sizes[@]}"; do expected+=("./usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"); done
actual=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv | awk '$1 !~ /^d/ {print $NF}' | sort)
if diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") >"$out/contents.diff"; then
    ok "contents"
else
    fail "contents (- expected, + in the package):"
    sed -n '3,$p' "$out/contents.diff"
fi

# --- the files themselves, as installed
root=$out/root
dpkg-deb -x "$deb" "$root"
desktop=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml
check "desktop-file-validate" desktop-file-validate "$desktop"
check "appstreamcli validate" appstreamcli validate --no-net --no-color "$metainfo"

exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
check "Exec=$exec_name is the packaged program" test -x "$root/usr/bin/$exec_name"
icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in "${sizes[@]}"; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
    check "Icon=$icon at ${size}x$size is a $size x $size PNG" \
        grep -q "PNG image data, $size x $size," <<<"$(file -b "$png" 2>&1)"
done
xml_text() { sed -n "s:.*<$1[^>]*>\\(.*\\)</$1>.*:\\1:p" "$metainfo"; }
check "metainfo id is the desktop entry's name" test "$(xml_text id)" = "$app_id"
check "metainfo launchable is the desktop entry" test "$(xml_text launchable)" = "$app_id.desktop"
check "metainfo provides the binary" test "$(xml_text binary)" = "$exec_name"
check "licence is MIT" grep -q '^MIT License' "$root/usr/share/doc/productdemo/copyright"
doc=$root/usr/share/doc/productdemo
check "changelog names this version" \
    grep -q "^productdemo ($(field Version))" <<<"$(gzip -dc "$doc/changelog.gz")"
# The manual page as man shows it: no groff warning, and the sections a user looks for.
manpage=$root/usr/share/man/man1/ProductDemo.1.gz
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$manpage" 2>"$out/man.warnings")
check "man ProductDemo renders without warnings" test ! -s "$out/man.warnings"
for word in NAME SYNOPSIS OPTIONS ENVIRONMENT DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM QT_SCALE_FACTOR; do
    check "man ProductDemo tells of $word" grep -qw "$word" <<<"$page"
done

binary=$root/usr/bin/ProductDemo
check "binary is stripped" grep -q ', stripped' <<<"$(file -b "$binary")"
check "binary has no RPATH/RUNPATH" bash -c "! readelf -dW '$binary' | grep -Eq 'R(UN)?PATH'"

exit "$failed"
