#!/usr/bin/env bash
# Builds the Windows zip with CPack and reads back what a user unpacks: one folder with
# ProductDemo.exe, README.txt and LICENSE.txt; text with CRLF line ends; the program a
# 32-bit GUI executable whose resources check out and which needs no DLL beyond Windows'.
#   zip.sh BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$1 out=$2

# shellcheck source=checks.sh
source "$(dirname "$0")/checks.sh"
make_package "$build" "$out" ZIP
zips=("$out"/ProductDemo-*-win32.zip)
if [[ ${#zips[@]} -ne 1 || ! -f ${zips[0]} ]]; then
    echo "expected one ProductDemo-*-win32.zip in $out, found: ${zips[*]}"
    exit 1
fi
zip=${zips[0]}
folder=$(basename "$zip" .zip)
version=${folder#ProductDemo-}
version=${version%-win32}
echo "package: $zip"

names=$(/usr/bin/python3 -c '
import sys, zipfile
print("\n".join(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if not n.endswith("/"))))
' "$zip")
expected=$(printf '%s\n' "$folder/LICENSE.txt" "$folder/ProductDemo.exe" "$folder/README.txt")
check "contents: $folder/ with ProductDemo.exe, README.txt, LICENSE.txt" \
    diff <(echo "$expected") <(echo "$names")

/usr/bin/python3 -m zipfile -e "$zip" "$out/unpacked"
dir=$out/unpacked/$folder
for text in README.txt LICENSE.txt; do
    # every line, the last one included, ends in CR LF
    check "$text has CRLF line ends" awk '!/\r$/ { bad = 1 } END { exit bad }' "$dir/$text"
done
check "README.txt names version $version" grep -q "^ProductDemo $version"$'\r$' "$dir/README.txt"

exe=$dir/ProductDemo.exe
check "ProductDemo.exe is a 32-bit GUI program" grep -q 'PE32 executable (GUI) Intel 80386' <<<"$(file -b "$exe")"
check "resources of the packed program" /usr/bin/python3 "$source_dir/tests/resources/check_resources.py" "$exe"
# The zip carries no DLL, so the program may import only Windows' own: a mingw runtime DLL
# (libstdc++, libgcc, winpthread) would mean the -static link was lost.
dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
mingw_dlls=$(find /usr/lib/gcc/i686-w64-mingw32 /usr/i686-w64-mingw32 -iname '*.dll' -printf '%f\n' 2>/dev/null | sort -uf)
for dll in $dlls; do
    if grep -qixF "$dll" <<<"$mingw_dlls"; then fail "imports $dll, which the zip does not carry"; fi
done
[[ $failed -ne 0 ]] || ok "imports only Windows' DLLs: $(echo $dlls)"

exit "$failed"
