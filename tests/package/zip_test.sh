#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# zip_test.sh ARCH BINARY_DIR SOURCE_DIR WORK_DIR WINE_RUN TOOLCHAIN_FILE
# The Windows zip of a win32 or win64 build: cpack -G ZIP, its contents, and,
# unpacked on its own, its valdrin.exe, a C host linked against its import
# library, a C++ host that finds it through its CMake package (built with the
# MinGW toolchain of TOOLCHAIN_FILE), and what that package offers Visual C++,
# run under Wine with the VALDRIN.dll beside them.
set -euo pipefail
arch=$1 bin=$2 src=$3 work=$4 wine_run=$5 toolchain=$6
id='USB\VID_046D&PID_C52B&MI_00'
fail() { echo "FAIL: $*" >&2; exit 1; }
case $arch in
  win32) triple=i686-w64-mingw32 format=pei-i386 assign='??4CVALDRIN@@QAEAAV0@ABV0@@Z' ;;
  win64) triple=x86_64-w64-mingw32 format=pei-x86-64 assign='??4CVALDRIN@@QEAAAEAV0@AEBV0@@Z' ;;
  *) fail "unknown architecture $arch" ;;
esac
version=$(sed -n 's/^#define VALDRIN_VERSION_STRING "\(.*\)"$/\1/p' "$src/include/valdrin.h")

out=$work/zip-$arch
rm -rf "$out" && mkdir -p "$out"
(cd "$bin" && cpack -G ZIP -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; fail "cpack -G ZIP failed"; }
zip=$out/valdrin-$version-$arch.zip
[ -f "$zip" ] || fail "no $zip"
(cd "$out" && cmake -E tar xf "$zip")
root=$out/valdrin-$version-$arch
# VALDRIN.lib when the build made it (VALDRIN_VC_IMPLIB, llvm-dlltool).
vc_lib=()
[ -z "${VALDRIN_VC_IMPLIB:-}" ] || vc_lib=(lib/VALDRIN.lib)
for f in bin/VALDRIN.dll bin/valdrin.exe bin/valdrin-trace.exe lib/libvaldrin.dll.a "${vc_lib[@]}" \
  lib/VALDRIN.def include/valdrin.h lib/cmake/valdrin/valdrinConfig.cmake \
  lib/cmake/valdrin/valdrinConfigVersion.cmake lib/cmake/valdrin/valdrinTargets.cmake \
  README.md LICENSE docs/format.md docs/device-id.md man/valdrin.1.txt man/valdrin.3.txt man/valdrin-trace.1.txt; do
  [ -f "$root/$f" ] || fail "the zip lacks $f"
done
# valdrin(3) as a page, and a page of its own for every exported call beside
# it (its NAME line the call's), for a man given the folder.
[ -f "$root/man/man3/valdrin.3" ] || fail "the zip lacks man/man3/valdrin.3"
while IFS= read -r call; do
  name=$(sed -n '/^\.SH NAME$/{n;p;q}' "$root/man/man3/$call.3" 2>/dev/null)
  [[ $name == "$call \\- "* ]] || fail "the zip lacks the page of $call"
done < <(grep -E '^(valdrin|cl)_[a-z0-9_]+$' "$src/boundary/exports.linux.txt")
if command -v man >/dev/null; then
  [ "$(MANPATH=$root/man man -w valdrin_check 2>/dev/null)" = "$root/man/man3/valdrin_check.3" ] ||
    fail "man -M the zip's man folder does not find valdrin_check"
fi
for f in include/valdrin.h README.md docs/format.md LICENSE; do
  [ ! -f "$src/$f" ] || cmp -s "$root/$f" "$src/$f" || fail "the zip's $f differs from the source's"
done
if [ -n "${VALDRIN_WEB_PAGE:-}" ]; then
  cmp -s "$root/valdrin.html" "$VALDRIN_WEB_PAGE" || fail "the zip lacks the offline page valdrin.html"
fi
if ! grep -q '^NAME' "$root/man/valdrin.1.txt" || ! grep -q 'valdrin_encrypt' "$root/man/valdrin.3.txt"; then
  fail "the manual pages as text lack their content"
fi
if grep -q $'\b' "$root/man/valdrin.1.txt" "$root/man/valdrin.3.txt"; then
  fail "the manual pages as text hold overstrikes"
fi
$triple-objdump -f "$root/bin/VALDRIN.dll" | grep -q "file format $format" || fail "VALDRIN.dll is not $format"
# Debug information beside each binary in the build (NAME.debug, which the
# binary names in its .gnu_debuglink), none in the zip's binaries; each has
# its version resource.
for f in VALDRIN.dll valdrin.exe valdrin-trace.exe; do
  $triple-objdump -h "$bin/$f.debug" 2>/dev/null | grep -q ' \.debug_info ' || fail "no $bin/$f.debug with debug information"
  if ! $triple-objcopy --dump-section .gnu_debuglink="$out/$f.link" "$bin/$f" "$out/$f.copy" 2>/dev/null ||
    [ "$(head -c $((${#f} + 6)) "$out/$f.link")" != "$f.debug" ]; then
    fail "$bin/$f does not name $f.debug"
  fi
  $triple-objdump -h "$root/bin/$f" | grep -q ' \.debug_' && fail "the zip's $f carries debug information"
  $triple-windres -i "$root/bin/$f" -O rc | grep -q 'VALUE "LegalCopyright", ".*MIT licence' ||
    fail "the zip's $f has no version resource with the licence"
done
# The .def for the platform's own tools, with ordinal 1 as those hosts import it.
for line in "$assign @1" 'cl_decrypt @2' 'cl_encrypt @3'; do
  grep -qF "$line" "$root/lib/VALDRIN.def" || fail "VALDRIN.def lacks '$line'"
done
# VALDRIN.lib imports ordinal 1 under the same name.
if [ ${#vc_lib[@]} -gt 0 ]; then
  strings "$root/lib/VALDRIN.lib" | grep -qxF "$assign" || fail "VALDRIN.lib does not import $assign"
fi

run() { "$wine_run" --text "$bin" "$@"; }
# Unpacked on its own: the tool, and a host linked through the import library.
$triple-gcc-posix -O2 -Wall -Werror -I"$root/include" -o "$root/bin/host.exe" "$src/examples/c/host.c" \
  -L"$root/lib" -lvaldrin
code=$(run "$root/bin/valdrin.exe" encrypt -- "$id")
[ "$(run "$root/bin/valdrin.exe" decrypt -- "$code")" = "$id" ] || fail "valdrin.exe does not round-trip"
out_host=$(run "$root/bin/host.exe" "$id") || fail "host.exe failed"
code=$(sed -n 's/^code: //p' <<<"$out_host")
[ "$(run "$root/bin/valdrin.exe" decrypt -- "$code")" = "$id" ] || fail "host.exe's code does not decrypt"
run "$root/bin/valdrin-trace.exe" --version | grep -qF "$version" || fail "valdrin-trace.exe --version"

# pkg-config from the zip unpacked here, far from the folder cpack staged
# it in: valdrin.pc names this folder as its prefix, and a host built with
# its flags alone links and runs.
pc=$root/lib/pkgconfig
[ -f "$pc/valdrin.pc" ] || fail "the zip lacks lib/pkgconfig/valdrin.pc"
pc_prefix=$(PKG_CONFIG_PATH=$pc pkg-config --variable=prefix valdrin)
[ "$(readlink -f "$pc_prefix")" = "$(readlink -f "$root")" ] ||
  fail "valdrin.pc names the prefix '$pc_prefix', not the folder the zip was unpacked in"
grep -q '_CPack_Packages' "$pc/valdrin.pc" && fail "valdrin.pc names cpack's staging folder"
mapfile -t pc_flags < <(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs valdrin | xargs -n1)
$triple-gcc-posix -O2 -Wall -Werror -o "$root/bin/pc-host.exe" "$src/examples/c/host.c" "${pc_flags[@]}" ||
  fail "a host built with pkg-config's flags for the zip"
out_host=$(run "$root/bin/pc-host.exe" "$id") || fail "pc-host.exe failed"
code=$(sed -n 's/^code: //p' <<<"$out_host")
[ "$(run "$root/bin/valdrin.exe" decrypt -- "$code")" = "$id" ] || fail "pc-host.exe's code does not decrypt"
echo "pkg-config --cflags --libs valdrin, from the unpacked zip: ${pc_flags[*]//$root/<zip>}"

# The C++ example host through the CMake package, by the MinGW compiler: it
# is given libvaldrin.dll.a. The project's toolchain file finds the package
# below the prefix the README names, the folder the zip was unpacked in.
cmake -S "$src/examples/cpp" -B "$out/cpp" --toolchain "$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$root" >"$out/cpp.log" 2>&1 || { cat "$out/cpp.log" >&2; fail "configuring the C++ host"; }
grep -qx "valdrin_DIR:PATH=$root/lib/cmake/valdrin" "$out/cpp/CMakeCache.txt" ||
  fail "the MinGW host did not find the zip's package through CMAKE_PREFIX_PATH"
cmake --build "$out/cpp" >>"$out/cpp.log" 2>&1 || { cat "$out/cpp.log" >&2; fail "building the C++ host"; }
grep -q 'libvaldrin\.dll\.a' "$out/cpp/CMakeFiles/host.dir/linkLibs.rsp" "$out/cpp/CMakeFiles/host.dir/link.txt" \
  2>/dev/null || fail "the MinGW host was not linked against libvaldrin.dll.a"
cp "$out/cpp/host.exe" "$root/bin/cpp-host.exe"
out_host=$(run "$root/bin/cpp-host.exe" "$id") || fail "the CMake-built host failed"
code=$(sed -n 's/^code: //p' <<<"$out_host")
[ "$(run "$root/bin/valdrin.exe" decrypt -- "$code")" = "$id" ] || fail "the CMake-built host's code does not decrypt"
echo "a MinGW host built with the CMake package of the zip:"
while IFS= read -r l; do echo "  $l"; done <<<"$out_host"

# What the package gives Visual C++: the configuration read with MSVC set
# (as CMake sets it for cl and clang-cl) names VALDRIN.lib; without it, the
# MinGW import library.
mkdir -p "$out/offer"
cat >"$out/offer/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(offer NONE)
set(CMAKE_SIZEOF_VOID_P ${SIZEOF_VOID_P})
set(MSVC ${AS_MSVC})
find_package(valdrin 1.0 REQUIRED)
get_target_property(_configs valdrin::valdrin IMPORTED_CONFIGURATIONS)
foreach(_c IN LISTS _configs)
  get_target_property(_implib valdrin::valdrin IMPORTED_IMPLIB_${_c})
  message(STATUS "implib ${_c}: ${_implib}")
endforeach()
EOF
size=4
[ "$arch" = win64 ] && size=8
for msvc in 1 0; do
  cmake -S "$out/offer" -B "$out/offer/build-$msvc" -DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_ROOT_PATH="$root" \
    -DSIZEOF_VOID_P="$size" -DAS_MSVC="$msvc" >"$out/offer/$msvc.log" 2>&1 ||
    { cat "$out/offer/$msvc.log" >&2; fail "reading the CMake package"; }
done
if [ ${#vc_lib[@]} -gt 0 ]; then
  grep -q 'implib [A-Z]*: .*/lib/VALDRIN\.lib$' "$out/offer/1.log" || { cat "$out/offer/1.log" >&2; fail "MSVC is not offered VALDRIN.lib"; }
fi
grep -q 'implib [A-Z]*: .*/lib/libvaldrin\.dll\.a$' "$out/offer/0.log" || { cat "$out/offer/0.log" >&2; fail "MinGW is not offered libvaldrin.dll.a"; }
grep 'implib' "$out/offer/1.log" "$out/offer/0.log" | sed "s|$root|<zip>|; s|^$out/offer/1.log:|  MSVC:  |; s|^$out/offer/0.log:|  MinGW: |"

echo "valdrin-$version-$arch.zip:"
python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print("  %9d  %s" % (i.file_size, i.filename))' "$zip"
echo "package zip: ok"
