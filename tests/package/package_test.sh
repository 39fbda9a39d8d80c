#!/usr/bin/env bash
# package_test.sh BINARY_DIR SOURCE_DIR WORK_DIR TOOLS CASE
# The install tree, the two example hosts, add_subdirectory and the Debian
# package, each checked the way a user meets it. WORK_DIR holds the install
# prefix (made by the install case) and each case's scratch files; TOOLS
# names the tools every install must hold ("valdrin valdrin-trace").
set -euo pipefail
bin=$1 src=$2 work=$3 tools=$4 case_name=$5
prefix=$work/prefix
id='PCI\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00'

fail() { echo "FAIL: $*" >&2; exit 1; }

# The files every install of the library holds, below PREFIX and LIBDIR.
check_tree() {
  local root=$1 libdir=$2
  for f in include/valdrin.h "$libdir/libvaldrin.so.1.0.1.2" \
    "$libdir/cmake/valdrin/valdrinConfig.cmake" "$libdir/cmake/valdrin/valdrinConfigVersion.cmake" \
    "$libdir/cmake/valdrin/valdrinTargets.cmake" "$libdir/pkgconfig/valdrin.pc" \
    share/man/man1/valdrin.1 share/man/man3/valdrin.3 share/doc/valdrin/format.md \
    share/bash-completion/completions/valdrin share/bash-completion/completions/valdrin-trace \
    share/zsh/vendor-completions/_valdrin; do
    [ -e "$root/$f" ] || fail "$root/$f is missing"
  done
  for t in $tools; do
    [ -x "$root/bin/$t" ] || fail "the tool $root/bin/$t is missing"
  done
  # The SOVERSION chain: the link name for the linker, the soname for the loader.
  [ "$(readlink "$root/$libdir/libvaldrin.so")" = libvaldrin.so.1 ] || fail "libvaldrin.so does not link to libvaldrin.so.1"
  [ "$(readlink "$root/$libdir/libvaldrin.so.1")" = libvaldrin.so.1.0.1.2 ] || fail "libvaldrin.so.1 does not link to libvaldrin.so.1.0.1.2"
  readelf -d "$root/$libdir/libvaldrin.so.1.0.1.2" | grep -q 'SONAME.*\[libvaldrin\.so\.1\]' || fail "the library's soname is not libvaldrin.so.1"
  cmp -s "$root/include/valdrin.h" "$src/include/valdrin.h" || fail "the installed header differs from include/valdrin.h"
  # The offline page, when the build installs it (VALDRIN_WEB_PAGE).
  if [ -n "${VALDRIN_WEB_PAGE:-}" ]; then
    cmp -s "$root/share/valdrin/valdrin.html" "$VALDRIN_WEB_PAGE" || fail "$root/share/valdrin/valdrin.html is missing"
  fi
}

# The installed tool round-trips the ID through its own library (no
# LD_LIBRARY_PATH: it finds the library beside it).
check_tool() {
  local root=$1 libdir=$2
  local tool=$root/bin/valdrin
  local lib
  lib=$(env -u LD_LIBRARY_PATH ldd "$tool" | awk '$1 == "libvaldrin.so.1" {print $3}')
  [ "$(readlink -f "$lib")" = "$(readlink -f "$root/$libdir/libvaldrin.so.1")" ] ||
    fail "$tool loads '$lib', not the library installed beside it"
  local code text
  code=$(env -u LD_LIBRARY_PATH "$tool" encrypt -- "$id")
  text=$(env -u LD_LIBRARY_PATH "$tool" decrypt -- "$code")
  [ "$text" = "$id" ] || fail "$tool: '$id' came back as '$text'"
  env -u LD_LIBRARY_PATH "$tool" --version | grep -q '1\.0\.1\.2' || fail "$tool --version does not say 1.0.1.2"
}

# Runs a host; its second line is "code: ...". Decrypts that with the tool.
check_host() {
  local host=$1 tool=$2
  local out code
  out=$("$host" "$id") || fail "$host failed"
  code=$(sed -n 's/^code: //p' <<<"$out")
  [ -n "$code" ] || fail "$host wrote no code: $out"
  [ "$(env -u LD_LIBRARY_PATH "$tool" decrypt -- "$code")" = "$id" ] || fail "the code $host wrote does not decrypt to the ID"
}

# The C host through pkg-config, the C++ host through find_package.
build_examples() {
  local root=$1 libdir=$2 out=$3
  rm -rf "$out" && mkdir -p "$out"
  cp -r "$src/examples/c" "$out/c"
  PKG_CONFIG_PATH=$root/$libdir/pkgconfig make -s -C "$out/c" >/dev/null
  check_host "$out/c/host" "$root/bin/valdrin"
  cmake -S "$src/examples/cpp" -B "$out/cpp" -DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
  cmake --build "$out/cpp" >/dev/null
  check_host "$out/cpp/host" "$root/bin/valdrin"
  grep -q "valdrin_DIR:PATH=$root/$libdir/cmake/valdrin" "$out/cpp/CMakeCache.txt" ||
    fail "the C++ host found another valdrin package than the one in $root"
}

case $case_name in
install)
  rm -rf "$prefix"
  cmake --install "$bin" --prefix "$prefix" >/dev/null
  check_tree "$prefix" lib
  check_tool "$prefix" lib
  ;;
examples)
  build_examples "$prefix" lib "$work/examples"
  ;;
version)
  # SameMajorVersion: any 1.x request is met, another major version is not.
  for want in 1 1.0 1.0.1.2; do
    cmake -S "$src/tests/package/version" -B "$work/version-$want" -DVALDRIN_WANT=$want \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/version-$want.log" || fail "find_package(valdrin $want) failed"
  done
  # The package names the build's format settings.
  setting() { sed -n "s/^$1:STRING=//p" "$bin/CMakeCache.txt"; }
  expected="valdrin format: $(printf '%s' "$(setting VALDRIN_ALPHABET)" | od -An -tx1 | tr -d ' \n')"
  expected+=" $(setting VALDRIN_MASTER_KEY) $(setting VALDRIN_MASTER_MULTIPLIER) $(setting VALDRIN_MASTER_ADDEND)"
  grep -qF -- "-- $expected" "$work/version-1.log" || fail "the package does not name the format settings '$expected'"
  for want in 0.9 2.0 1.1; do
    if cmake -S "$src/tests/package/version" -B "$work/version-$want" -DVALDRIN_WANT=$want \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null 2>&1; then
      fail "find_package(valdrin $want) accepted version 1.0.1.2"
    fi
  done
  ;;
subdirectory)
  rm -rf "$work/subdirectory"
  cmake -S "$src/tests/package/subdirectory" -B "$work/subdirectory" -DVALDRIN_SOURCE_DIR="$src" >/dev/null
  cmake --build "$work/subdirectory" --target host -j2 >/dev/null
  code=$(sed -n 's/^code: //p' <<<"$("$work/subdirectory/host" "$id")")
  [ "$("$bin/valdrin" decrypt -- "$code")" = "$id" ] || fail "the add_subdirectory host's code does not decrypt"
  ;;
deb)
  out=$work/deb
  rm -rf "$out" && mkdir -p "$out"
  (cd "$bin" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; fail "cpack -G DEB failed"; }
  debs=("$out"/valdrin_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one valdrin_*.deb in $out"
  deb=${debs[0]}
  [ "$(dpkg-deb -f "$deb" Package)" = valdrin ] || fail "the package is not named valdrin"
  [ "$(dpkg-deb -f "$deb" Version)" = 1.0.1.2 ] || fail "the package version is not 1.0.1.2"
  [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in libc6 libstdc++6; do
    grep -q "$dep" <<<"$depends" || fail "Depends lacks $dep: $depends"
  done
  dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q '^\./shlibs$' || fail "the package has no shlibs file"
  # Unpacked in a scratch root, the package is a complete install under usr.
  root=$out/root
  dpkg-deb -x "$deb" "$root"
  check_tree "$root/usr" lib
  check_tool "$root/usr" lib
  build_examples "$root/usr" lib "$out/examples"
  ;;
*)
  fail "unknown case '$case_name'"
  ;;
esac
echo "package $case_name: ok"
