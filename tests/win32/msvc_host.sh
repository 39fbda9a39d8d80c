#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# msvc_host.sh ARCH BUILD_DIR SOURCE_DIR WORK_DIR
# Builds msvc_host.cpp as Visual C++ would, for the MSVC ABI of ARCH (win32:
# i686, win64: x86-64), with clang-cl and lld-link against BUILD_DIR's
# VALDRIN.lib and a kernel32 import library made here from three names, and
# runs it under Wine beside the DLL. Then shows that the header's explicit
# __cdecl is what lets such a host link: with it taken out, the same host
# compiled with the other default convention finds none of the calls.
# CLANG_CL, LLD_LINK and DLLTOOL name the tools.
set -euo pipefail
arch=$1 bin=$2 src=$3 work=$4
clang_cl=${CLANG_CL:-clang-cl} lld_link=${LLD_LINK:-lld-link} dlltool=${DLLTOOL:-llvm-dlltool}
fail() { echo "FAIL: $*" >&2; exit 1; }

case $arch in
  # /Gz: __stdcall unless said otherwise; /Gv: __vectorcall.
  win32) target=i686-pc-windows-msvc machine=i386 convention=/Gz kernel32=(GetStdHandle@4 WriteFile@20 ExitProcess@4) ;;
  win64) target=x86_64-pc-windows-msvc machine=i386:x86-64 convention=/Gv kernel32=(GetStdHandle WriteFile ExitProcess) ;;
  *) echo "msvc_host.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
rm -rf "$work" && mkdir -p "$work/without-cdecl"
cd "$work"

# kernel32.lib: the 32-bit names carry their argument bytes, which the DLL's
# own names lack (-k).
{ echo "LIBRARY kernel32.dll"; echo "EXPORTS"; printf '    %s\n' "${kernel32[@]}"; } >kernel32.def
"$dlltool" -m "$machine" -k -d kernel32.def -l kernel32.lib

# No C runtime, no default libraries (/Zl), no stack checks or exceptions.
build() { # build OUT INCLUDE_DIR
  "$clang_cl" --target=$target /nologo /c /O2 /GS- $convention /GR- /EHs-c- /Zl /W4 /WX -I"$2" /Fo"$1.obj" \
    -- "$src/tests/win32/msvc_host.cpp"
  "$lld_link" /nologo /entry:host_start /subsystem:console /nodefaultlib /out:"$1.exe" "$1.obj" \
    "$bin/VALDRIN.lib" kernel32.lib
}
build host "$src/include"
cp "$bin/VALDRIN.dll" .
"$src/tests/win32/wine-run.sh" --text "$bin" "$work/host.exe" || fail "msvc host under Wine"

sed 's/^#  define VALDRIN_CALL __cdecl$/#  define VALDRIN_CALL/' "$src/include/valdrin.h" >without-cdecl/valdrin.h
cmp -s without-cdecl/valdrin.h "$src/include/valdrin.h" && fail "the header declares no __cdecl to take out"
if build without-cdecl/host without-cdecl >without-cdecl/log 2>&1; then
  fail "a host built without the header's __cdecl linked"
fi
grep -q 'undefined symbol' without-cdecl/log || { cat without-cdecl/log >&2; fail "no undefined symbol without __cdecl"; }
echo "without the header's __cdecl the host does not link ($convention):"
grep 'undefined symbol' without-cdecl/log | head -3
