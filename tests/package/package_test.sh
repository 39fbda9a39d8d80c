#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# package_test.sh BINARY_DIR SOURCE_DIR WORK_DIR TOOLS CASE
# The install tree, the two example hosts, add_subdirectory and the Debian
# package, each checked the way a user meets it. WORK_DIR holds the install
# prefix (made by the install case) and each case's scratch files; TOOLS
# names the tools every install must hold ("valdrin valdrin-trace").
set -euo pipefail
bin=$1 src=$2 work=$3 tools=$4 case_name=$5
prefix=$work/prefix
here=$(cd "$(dirname "$0")" && pwd)
# The library directory below the prefix: lib/<triplet> on Debian.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$bin/CMakeCache.txt")
[ -n "$libdir" ] || libdir=lib
version=1.0.1.2
deb_version=$version-$(sed -n 's/^VALDRIN_DEB_RELEASE:[A-Z]*=//p' "$bin/CMakeCache.txt")
id='PCI\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00'

fail() { echo "FAIL: $*" >&2; exit 1; }

# The files every install of the library holds, below PREFIX and LIBDIR.
check_tree() {
  local root=$1 libdir=$2
  for f in include/valdrin.h "$libdir/libvaldrin.so.1.0.1.2" "$libdir/libvaldrin.a" \
    "$libdir/cmake/valdrin/valdrinConfig.cmake" "$libdir/cmake/valdrin/valdrinConfigVersion.cmake" \
    "$libdir/cmake/valdrin/valdrinTargets.cmake" "$libdir/pkgconfig/valdrin.pc" \
    share/man/man3/valdrin.3.gz share/doc/valdrin/format.md share/doc/valdrin/device-id.md share/doc/valdrin/LICENSE \
    share/bash-completion/completions/valdrin share/bash-completion/completions/valdrin-trace \
    share/zsh/vendor-completions/_valdrin share/fish/vendor_completions.d/valdrin.fish \
    share/fish/vendor_completions.d/valdrin-trace.fish; do
    [ -e "$root/$f" ] || fail "$root/$f is missing"
  done
  for t in $tools; do
    [ -x "$root/bin/$t" ] || fail "the tool $root/bin/$t is missing"
    [ -f "$root/share/man/man1/$t.1.gz" ] || fail "the tool $t has no manual page"
  done
  # Manual pages as gzip -9n makes them: no name, no time stamp, best
  # compression (flags byte 0, time 0, extra flags 2).
  local page
  for page in "$root"/share/man/man*/*; do
    [ "$(head -c 9 "$page" | od -An -tx1 | tr -d ' \n')" = 1f8b08000000000002 ] ||
      fail "$page is not compressed with gzip -9n"
  done
  "$here/runpath_test.sh" "$root" >/dev/null || fail "an installed program has an empty or relative RUNPATH entry"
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
# PKG_CONFIG may be given: "pkg-config --define-variable=prefix=..." for a
# tree unpacked elsewhere than its prefix.
build_examples() {
  local root=$1 libdir=$2 out=$3 pkg_config=${4:-pkg-config}
  rm -rf "$out" && mkdir -p "$out"
  cp -r "$src/examples/c" "$out/c"
  PKG_CONFIG_PATH=$root/$libdir/pkgconfig make -s -C "$out/c" PKG_CONFIG="$pkg_config" >/dev/null
  # shellcheck disable=SC2086 # the command and its options
  [ "$(PKG_CONFIG_PATH=$root/$libdir/pkgconfig $pkg_config --variable=prefix valdrin)" = "$root" ] ||
    fail "valdrin.pc does not name the prefix $root"
  check_host "$out/c/host" "$bin/valdrin"
  cmake -S "$src/examples/cpp" -B "$out/cpp" -DCMAKE_PREFIX_PATH="$root" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null
  cmake --build "$out/cpp" >/dev/null
  check_host "$out/cpp/host" "$bin/valdrin"
  grep -q "valdrin_DIR:PATH=$root/$libdir/cmake/valdrin" "$out/cpp/CMakeCache.txt" ||
    fail "the C++ host found another valdrin package than the one in $root"
}

case $case_name in
install)
  rm -rf "$prefix"
  cmake --install "$bin" --prefix "$prefix" >/dev/null
  check_tree "$prefix" "$libdir"
  check_tool "$prefix" "$libdir"
  readelf -d "$prefix/bin/valdrin" | grep -q "RUNPATH.*\[\$ORIGIN/../$libdir:\$ORIGIN\]" ||
    fail "the installed tool does not find the library through \$ORIGIN/../$libdir"
  ;;
examples)
  build_examples "$prefix" "$libdir" "$work/examples"
  ;;
version)
  # SameMajorVersion: any 1.x request is met, another major version is not.
  for want in 1 1.0 $version; do
    cmake -S "$src/tests/package/version" -B "$work/version-$want" -DVALDRIN_WANT="$want" \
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
  # By default a host gets the library alone: no tools, no install rules, no
  # warnings as errors (the host's check in its CMakeLists.txt).
  sub=$work/subdirectory
  rm -rf "$sub"
  cmake -S "$src/tests/package/subdirectory" -B "$sub" -DVALDRIN_SOURCE_DIR="$src" >/dev/null
  cmake --build "$sub" --target host host_static -j2 >/dev/null
  for host in host host_static; do
    code=$(sed -n 's/^code: //p' <<<"$("$sub/$host" "$id")")
    [ "$("$bin/valdrin" decrypt -- "$code")" = "$id" ] || fail "the add_subdirectory $host's code does not decrypt"
  done
  readelf -d "$sub/host_static" | grep -q 'libvaldrin' && fail "host_static loads a shared libvaldrin"
  if grep -rq --include=flags.make -- '-Werror' "$sub/valdrin"; then
    fail "valdrin compiles with -Werror inside a host"
  fi
  grep -q 'file(INSTALL' "$sub/valdrin/cmake_install.cmake" && fail "valdrin adds install rules to a host"
  "$here/runpath_test.sh" "$sub" >/dev/null || fail "the host's build has an empty or relative RUNPATH entry"
  # Asked for, the tools and the install rules are there.
  rm -rf "$sub-asked"
  cmake -S "$src/tests/package/subdirectory" -B "$sub-asked" -DVALDRIN_SOURCE_DIR="$src" \
    -DVALDRIN_BUILD_TOOLS=ON -DVALDRIN_INSTALL=ON -DVALDRIN_HOST_EXPECTS_TOOLS=ON >/dev/null
  cmake --build "$sub-asked" -j2 >/dev/null
  cmake --install "$sub-asked" --prefix "$sub-asked/prefix" >/dev/null
  if [ ! -x "$sub-asked/prefix/bin/valdrin" ] || [ ! -f "$sub-asked/prefix/$libdir/libvaldrin.so.1" ]; then
    fail "a host that asks for the tools and install rules does not get them"
  fi
  check_tool "$sub-asked/prefix" "$libdir"
  ;;
c_hosts)
  # A plain C host links either library with the C compiler driver alone:
  # neither needs the C++ runtime.
  out=$work/c_hosts
  rm -rf "$out" && mkdir -p "$out"
  cc -std=c99 -O2 -Wall -Wextra -Werror -DVALDRIN_STATIC -I"$src/include" -o "$out/host_static" \
    "$src/examples/c/host.c" "$bin/libvaldrin.a" || fail "cc cannot link the static library"
  cc -std=c99 -O2 -Wall -Wextra -Werror -I"$src/include" -o "$out/host_shared" \
    "$src/examples/c/host.c" -L"$bin" -lvaldrin -Wl,-rpath,"$bin" || fail "cc cannot link the shared library"
  needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '; }
  [ "$(needed "$out/host_static")" = "libc.so.6 " ] || fail "the static host needs $(needed "$out/host_static")"
  [ "$(needed "$out/host_shared")" = "libc.so.6 libvaldrin.so.1 " ] ||
    fail "the shared host needs $(needed "$out/host_shared")"
  [ "$(needed "$bin/libvaldrin.so")" = "libc.so.6 " ] || fail "libvaldrin.so needs $(needed "$bin/libvaldrin.so")"
  for host in host_static host_shared; do
    check_host "$out/$host" "$bin/valdrin"
  done
  ;;
deb)
  out=$work/deb
  rm -rf "$out" && mkdir -p "$out"
  (cd "$bin" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log" >&2; fail "cpack -G DEB failed"; }
  arch=$(dpkg --print-architecture)
  root=$out/root
  for pkg in libvaldrin1:libs libvaldrin-dev:libdevel valdrin:utils; do
    name=${pkg%%:*} section=${pkg#*:}
    deb=$out/${name}_${deb_version}_$arch.deb
    [ -f "$deb" ] || fail "no $deb among: $(cd "$out" && ls ./*.deb)"
    [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$deb is not named $name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$deb_version" ] || fail "$name: the version is not $deb_version"
    [ "$(dpkg-deb -f "$deb" Section)" = "$section" ] || fail "$name: the section is not $section"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$name: wrong architecture"
    dpkg-deb -f "$deb" Maintainer | grep -qvF 'example.com' || fail "$name: placeholder maintainer"
    control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
    grep -qE '^\./(postinst|postrm)$' <<<"$control" && fail "$name has maintainer scripts: $control"
    dpkg-deb -x "$deb" "$root"
    docs=$root/usr/share/doc/$name
    head -1 "$docs/copyright" | grep -qF 'copyright-format/1.0' || fail "$name: copyright is not in the DEP-5 format"
    grep -q '^License: MIT$' "$docs/copyright" || fail "$name: copyright does not name the MIT licence"
    zcat "$docs/changelog.Debian.gz" | head -1 | grep -qF "valdrin ($deb_version)" ||
      fail "$name: changelog.Debian.gz does not start with $deb_version"
  done
  lib=$out/libvaldrin1_${deb_version}_$arch.deb
  dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./shlibs | grep -qx "libvaldrin 1 libvaldrin1 (>= $deb_version)" ||
    fail "libvaldrin1 has no shlibs line for libvaldrin.so.1"
  dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
    fail "libvaldrin1 has no ldconfig trigger"
  dpkg-deb -f "$lib" Depends | grep -q libstdc && fail "libvaldrin1 depends on the C++ runtime"
  for pkg in libvaldrin-dev valdrin; do
    dpkg-deb -f "$out/${pkg}_${deb_version}_$arch.deb" Depends | grep -qF "libvaldrin1 (= $deb_version)" ||
      fail "$pkg does not depend on libvaldrin1 (= $deb_version)"
  done
  # The library package holds the library alone; the link name is for development.
  if dpkg-deb -c "$lib" | grep -qE 'include/|\.so -> |\.a$|bin/'; then
    fail "libvaldrin1 holds more than the library"
  fi
  if command -v lintian >/dev/null; then
    lintian --fail-on error,warning "$out"/*.deb >"$out/lintian.log" 2>&1 || { cat "$out/lintian.log" >&2; fail "lintian"; }
    grep -E '^(E|W):' "$out/lintian.log" && fail "lintian reports errors or warnings"
  fi
  # Unpacked in a scratch root, the packages are a complete install under usr.
  check_tree "$root/usr" "$libdir"
  readelf -d "$root/usr/bin/valdrin" | grep -qE 'RUNPATH|RPATH' && fail "the packaged tool carries a RUNPATH"
  [ "$(sed -n 's/^prefix=//p' "$root/usr/$libdir/pkgconfig/valdrin.pc")" = /usr ] || fail "valdrin.pc's prefix is not /usr"
  # The tool finds the unpacked library only through LD_LIBRARY_PATH here.
  export LD_LIBRARY_PATH=$root/usr/$libdir
  "$root/usr/bin/valdrin" --version | grep -qF "$version" || fail "the packaged tool"
  code=$("$root/usr/bin/valdrin" encrypt -- "$id")
  [ "$("$root/usr/bin/valdrin" decrypt -- "$code")" = "$id" ] || fail "the packaged tool does not round-trip"
  build_examples "$root/usr" "$libdir" "$out/examples" "pkg-config --define-variable=prefix=$root/usr"
  ;;
*)
  fail "unknown case '$case_name'"
  ;;
esac
echo "package $case_name: ok"
