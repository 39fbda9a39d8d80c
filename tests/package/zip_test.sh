#!/usr/bin/env bash
# zip_test.sh BINARY_DIR SOURCE_DIR WORK_DIR WINE_RUN
# The Windows zip of a win32 build: cpack -G ZIP, its contents, and, unpacked
# on its own, its valdrin.exe and a C host built against it run under Wine
# with the VALDRIN.dll beside them.
set -euo pipefail
bin=$1 src=$2 work=$3 wine_run=$4
id='USB\VID_046D&PID_C52B&MI_00'
fail() { echo "FAIL: $*" >&2; exit 1; }

out=$work/zip
rm -rf "$out" && mkdir -p "$out"
(cd "$bin" && cpack -G ZIP -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; fail "cpack -G ZIP failed"; }
zip=$out/valdrin-1.0.1.2-win32.zip
[ -f "$zip" ] || fail "no $zip"
(cd "$out" && cmake -E tar xf "$zip")
root=$out/valdrin-1.0.1.2-win32
for f in bin/VALDRIN.dll bin/valdrin.exe bin/valdrin-trace.exe lib/libvaldrin.dll.a lib/VALDRIN.def \
  include/valdrin.h README.md LICENSE; do
  [ -f "$root/$f" ] || fail "the zip lacks $f"
done
cmp -s "$root/include/valdrin.h" "$src/include/valdrin.h" || fail "the zip's header differs from include/valdrin.h"
i686-w64-mingw32-objdump -f "$root/bin/VALDRIN.dll" | grep -q 'file format pei-i386' || fail "VALDRIN.dll is not a 32-bit DLL"
# The .def for the platform's own tools: ordinals 1 to 3 as the hosts import them.
for line in '??4CVALDRIN@@QAEAAV0@ABV0@@Z @1' 'cl_decrypt @2' 'cl_encrypt @3'; do
  grep -qF "$line" "$root/lib/VALDRIN.def" || fail "VALDRIN.def lacks '$line'"
done

# Unpacked on its own: the tool, and a host linked through the import library.
i686-w64-mingw32-gcc-posix -O2 -Wall -Werror -I"$root/include" -o "$root/bin/host.exe" "$src/examples/c/host.c" \
  -L"$root/lib" -lvaldrin
code=$("$wine_run" --text "$bin" "$root/bin/valdrin.exe" encrypt -- "$id")
[ "$("$wine_run" --text "$bin" "$root/bin/valdrin.exe" decrypt -- "$code")" = "$id" ] || fail "valdrin.exe does not round-trip"
out_host=$("$wine_run" --text "$bin" "$root/bin/host.exe" "$id") || fail "host.exe failed"
code=$(sed -n 's/^code: //p' <<<"$out_host")
[ "$("$wine_run" --text "$bin" "$root/bin/valdrin.exe" decrypt -- "$code")" = "$id" ] || fail "host.exe's code does not decrypt"
"$wine_run" --text "$bin" "$root/bin/valdrin-trace.exe" --version | grep -q '1\.0\.1\.2' || fail "valdrin-trace.exe --version"
echo "package zip: ok"
