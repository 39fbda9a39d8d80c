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
# Any case may be the first to run in a fresh tree.
mkdir -p "$work"
here=$(cd "$(dirname "$0")" && pwd)
# The library directory below the prefix: lib/<triplet> on Debian.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$bin/CMakeCache.txt")
[ -n "$libdir" ] || libdir=lib
# The version, from the one place that holds it.
version=$(sed -n 's/^#define VALDRIN_VERSION_STRING "\(.*\)"$/\1/p' "$src/include/valdrin.h")
[ -n "$version" ] || { echo "FAIL: no VALDRIN_VERSION_STRING in $src/include/valdrin.h" >&2; exit 1; }
major=${version%%.*} minor=${version#*.} && minor=${minor%%.*}
id='PCI\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00'

fail() { echo "FAIL: $*" >&2; exit 1; }
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

# The files every install of the library holds, below PREFIX and LIBDIR.
check_tree() {
  local root=$1 libdir=$2 packaged=${3:-}
  # The Debian packages compress the documents and carry the licence in
  # copyright.
  local docs=(share/doc/valdrin/format.md share/doc/valdrin/device-id.md share/doc/valdrin/LICENSE)
  [ -z "$packaged" ] || docs=(share/doc/valdrin/format.md.gz share/doc/valdrin/device-id.md.gz share/doc/valdrin/copyright)
  for f in include/valdrin.h "$libdir/libvaldrin.so.$version" "$libdir/libvaldrin.a" \
    "$libdir/cmake/valdrin/valdrinConfig.cmake" "$libdir/cmake/valdrin/valdrinConfigVersion.cmake" \
    "$libdir/cmake/valdrin/valdrinTargets.cmake" "$libdir/pkgconfig/valdrin.pc" \
    share/man/man3/valdrin.3.gz "${docs[@]}" \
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
  [ "$(readlink "$root/$libdir/libvaldrin.so")" = "libvaldrin.so.$major" ] || fail "libvaldrin.so does not link to libvaldrin.so.$major"
  [ "$(readlink "$root/$libdir/libvaldrin.so.$major")" = "libvaldrin.so.$version" ] ||
    fail "libvaldrin.so.$major does not link to libvaldrin.so.$version"
  readelf -d "$root/$libdir/libvaldrin.so.$version" | grep -q "SONAME.*\[libvaldrin\.so\.$major\]" ||
    fail "the library's soname is not libvaldrin.so.$major"
  # Each manual page's .TH line names the version of the build (each
  # call's page too).
  for page in "$root"/share/man/man*/*; do
    zcat "$page" | grep -qE "^\.TH .* \"valdrin ${version//./\\.}\" " || fail "$page: its .TH line does not say valdrin $version"
  done
  cmp -s "$root/include/valdrin.h" "$src/include/valdrin.h" || fail "the installed header differs from include/valdrin.h"
  # The offline page, when the build installs it (VALDRIN_WEB_PAGE).
  if [ -z "$packaged" ] && [ -n "${VALDRIN_WEB_PAGE:-}" ]; then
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
  env -u LD_LIBRARY_PATH "$tool" --version | grep -qF "$version" || fail "$tool --version does not say $version"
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

# The five packages scripts/deb.sh made in OUT, for VERSION with the Debian
# revision RELEASE (default 1) and MAINTAINER; WITH_PAGE non-empty: the
# valdrin package holds the offline page. Unpacks them into OUT/root.
check_debs() {
  local out=$1 version=$2 maintainer=$3 with_page=$4 release=${5:-1}
  local deb_version=$version-$release arch root=$1/root name section deb docs
  arch=$(dpkg --print-architecture)
  for pkg in libvaldrin1:libs libvaldrin-dev:libdevel valdrin:utils; do
    name=${pkg%%:*} section=${pkg#*:}
    deb=$out/${name}_${deb_version}_$arch.deb
    [ -f "$deb" ] || fail "no $deb among: $(cd "$out" && ls ./*.deb)"
    [ "$(dpkg-deb -f "$deb" Package)" = "$name" ] || fail "$deb is not named $name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$deb_version" ] || fail "$name: the version is not $deb_version"
    [ "$(dpkg-deb -f "$deb" Section)" = "$section" ] || fail "$name: the section is not $section"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$name: wrong architecture"
    [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "$name: the maintainer is '$(dpkg-deb -f "$deb" Maintainer)', not '$maintainer'"
    [ -n "$(dpkg-deb -f "$deb" Homepage)" ] || fail "$name has no Homepage"
    # Multi-Arch: same where every file outside the triplet's folder is the
    # same for each architecture.
    multiarch=$(dpkg-deb -f "$deb" Multi-Arch)
    case $name in
      libvaldrin1 | libvaldrin-dev) [ "$multiarch" = same ] || fail "$name is not Multi-Arch: same" ;;
      *) [ -z "$multiarch" ] || [ "$multiarch" = no ] || fail "$name is Multi-Arch: $multiarch" ;;
    esac
    control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)
    grep -qE '^\./(postinst|postrm)$' <<<"$control" && fail "$name has maintainer scripts: $control"
    dpkg-deb -x "$deb" "$root"
    docs=$root/usr/share/doc/$name
    head -1 "$docs/copyright" | grep -qF 'copyright-format/1.0' || fail "$name: copyright is not in the DEP-5 format"
    grep -q '^License: MIT$' "$docs/copyright" || fail "$name: copyright does not name the MIT licence"
    # The licence text is LICENSE's, word for word.
    diff <(sed -n '5,$p' "$src/LICENSE" | tr -s ' \n' ' ') \
      <(awk '/^License: MIT$/ { text = ""; next } /^ / { text = text $0 "\n" } END { printf "%s", text }' "$docs/copyright" |
        sed 's/^ \.$//; s/^ //' | tr -s ' \n' ' ') >/dev/null ||
      fail "$name: the licence in copyright is not LICENSE's"
    zcat "$docs/changelog.Debian.gz" | head -1 | grep -qF "valdrin ($deb_version)" ||
      fail "$name: changelog.Debian.gz does not start with $deb_version"
    zcat "$docs/changelog.Debian.gz" | grep -qF -- " -- $maintainer  " || fail "$name: changelog.Debian.gz is not signed by $maintainer"
  done
  lib=$out/libvaldrin1_${deb_version}_$arch.deb
  dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./shlibs | grep -qx "libvaldrin 1 libvaldrin1 (>= $version)" ||
    fail "libvaldrin1 has no shlibs line for libvaldrin.so.1"
  dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
    fail "libvaldrin1 has no ldconfig trigger"
  # The symbols file names exactly what the library exports: dpkg-gensymbols
  # fails (-c4) on a symbol missing from it or one it has too many.
  mkdir -p "$out/symbols/root"
  dpkg-deb --ctrl-tarfile "$lib" | tar -xO ./symbols >"$out/symbols/symbols" || fail "libvaldrin1 has no symbols file"
  head -2 "$out/symbols/symbols" | tr '\n' '|' | grep -qx 'libvaldrin.so.1 libvaldrin1 #MINVER#|\* Build-Depends-Package: libvaldrin-dev|' ||
    fail "the symbols file's first lines: $(head -2 "$out/symbols/symbols")"
  dpkg-deb -x "$lib" "$out/symbols/root"
  (cd "$out/symbols" && dpkg-gensymbols -plibvaldrin1 -v"$deb_version" -Proot -c4 -Isymbols -Ogenerated \
    -e"root/usr/lib/$triplet/libvaldrin.so.$version") >"$out/symbols/log" 2>&1 ||
    { cat "$out/symbols/log" >&2; fail "libvaldrin1's symbols file does not match the library"; }
  grep -v '^#' "$src/boundary/exports.linux.txt" | sort >"$out/symbols/listed"
  sed -n 's/^ \([^@]*\)@Base .*/\1/p' "$out/symbols/symbols" | sort | diff - "$out/symbols/listed" >&2 ||
    fail "the symbols file does not name the symbols of boundary/exports.linux.txt"
  # The debug information in -dbgsym packages, found by build ID, and the
  # packages' own programs and library stripped and hardened (full RELRO:
  # bound at load).
  for name in libvaldrin1 valdrin; do
    deb=$out/${name}-dbgsym_${deb_version}_$arch.deb
    [ -f "$deb" ] || fail "no ${name}-dbgsym package"
    [ "$(dpkg-deb -f "$deb" Depends)" = "$name (= $deb_version)" ] || fail "${name}-dbgsym does not depend on $name"
    dpkg-deb -x "$deb" "$out/dbgsym"
  done
  for elf in "usr/lib/$triplet/libvaldrin.so.$version" usr/bin/valdrin usr/bin/valdrin-trace; do
    build_id=$(readelf -n "$root/$elf" | sed -n "s/.*Build ID: //p")
    file -L "$root/$elf" | grep -q ', stripped' || fail "$elf is not stripped"
    readelf -d "$root/$elf" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' || fail "$elf is not linked with -z now"
    debug=$out/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
    if [ ! -f "$debug" ] || ! readelf -S "$debug" | grep -q '\.debug_info'; then
      fail "$elf: no debug information for build ID $build_id"
    fi
  done
  dpkg-deb -f "$lib" Depends | grep -q libstdc && fail "libvaldrin1 depends on the C++ runtime"
  dpkg-deb -f "$out/libvaldrin-dev_${deb_version}_$arch.deb" Depends | grep -qF "libvaldrin1 (= $deb_version)" ||
    fail "libvaldrin-dev does not depend on libvaldrin1 (= $deb_version)"
  dpkg-deb -f "$out/valdrin_${deb_version}_$arch.deb" Depends | grep -qF "libvaldrin1 (>= $version)" ||
    fail "valdrin does not depend on libvaldrin1 (>= $version)"
  # The library package holds the library alone; the link name is for development.
  if dpkg-deb -c "$lib" | grep -qE 'include/|\.so -> |\.a$|bin/'; then
    fail "libvaldrin1 holds more than the library"
  fi
  if [ -n "$with_page" ]; then
    grep -q '<html' "$root/usr/share/valdrin/valdrin.html" || fail "the valdrin package has no offline page"
  elif [ -e "$root/usr/share/valdrin" ]; then
    fail "the valdrin package holds the offline page, built without it"
  fi
  # lintian, pedantic and with its notes, says nothing the README does not
  # explain (the overrides in debian/*.lintian-overrides).
  if command -v lintian >/dev/null; then
    lintian --pedantic --info --fail-on error,warning,info,pedantic "$out"/*.deb >"$out/lintian.log" 2>&1 ||
      { cat "$out/lintian.log" >&2; fail "lintian"; }
    grep -E '^[EWIPX]: ' "$out/lintian.log" && fail "lintian reports tags"
  fi
  return 0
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

# The Debian packages need debhelper; without it those cases cannot pass
# here, and say so.
case $case_name in
deb | archive | version_once)
  if ! command -v dh >/dev/null || ! command -v dpkg-buildpackage >/dev/null; then
    echo "package $case_name: no debhelper here (scripts/setup.sh package installs it): skipped"
    exit 77
  fi
  ;;
esac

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
  for want in "$major" "$major.$minor" "$version"; do
    cmake -S "$src/tests/package/version" -B "$work/version-$want" -DVALDRIN_WANT="$want" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/version-$want.log" || fail "find_package(valdrin $want) failed"
  done
  # The package names the build's format settings.
  setting() { sed -n "s/^$1:STRING=//p" "$bin/CMakeCache.txt"; }
  expected="valdrin format: $(printf '%s' "$(setting VALDRIN_ALPHABET)" | od -An -tx1 | tr -d ' \n')"
  expected+=" $(setting VALDRIN_MASTER_KEY) $(setting VALDRIN_MASTER_MULTIPLIER) $(setting VALDRIN_MASTER_ADDEND)"
  grep -qF -- "-- $expected" "$work/version-$major.log" || fail "the package does not name the format settings '$expected'"
  for want in "$((major - 1)).9" "$((major + 1)).0" "$major.$((minor + 1))"; do
    if cmake -S "$src/tests/package/version" -B "$work/version-$want" -DVALDRIN_WANT="$want" \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null 2>&1; then
      fail "find_package(valdrin $want) accepted version $version"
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
  # The host's own library directory (lib/<triplet> only for the prefix /usr).
  sub_libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$sub-asked/CMakeCache.txt")
  if [ ! -x "$sub-asked/prefix/bin/valdrin" ] || [ ! -f "$sub-asked/prefix/${sub_libdir:-lib}/libvaldrin.so.1" ]; then
    fail "a host that asks for the tools and install rules does not get them"
  fi
  check_tool "$sub-asked/prefix" "${sub_libdir:-lib}"
  ;;
bare)
  # Built on a machine with none of the optional tools: a PATH that holds
  # only the compilers, binutils, make and cmake (no llvm-dlltool, clang-cl,
  # lld-link, emscripten, Node, Python, groff, Wine or Google Benchmark's
  # users). A host's add_subdirectory build, native and MinGW, configures and
  # builds the library alone without an error, and so does a top-level
  # MinGW build, which leaves VALDRIN.lib out with a message.
  out=$work/bare
  rm -rf "$out" && mkdir -p "$out/bin"
  for t in cmake make gmake sh bash dash env uname id cat sed grep tr rm mkdir cp mv ln gzip \
    cc c++ gcc g++ cpp gcc-12 g++-12 cpp-12 as ld ld.bfd ar ranlib nm objcopy objdump strip readelf \
    x86_64-linux-gnu-gcc x86_64-linux-gnu-g++ x86_64-linux-gnu-gcc-12 x86_64-linux-gnu-g++-12 \
    x86_64-w64-mingw32-gcc-posix x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres \
    x86_64-w64-mingw32-ar x86_64-w64-mingw32-ranlib x86_64-w64-mingw32-objdump x86_64-w64-mingw32-strip \
    x86_64-w64-mingw32-objcopy x86_64-w64-mingw32-nm x86_64-w64-mingw32-ld x86_64-w64-mingw32-as \
    x86_64-w64-mingw32-dlltool x86_64-w64-mingw32-gcc x86_64-w64-mingw32-cpp; do
    p=$(command -v "$t") && ln -s "$p" "$out/bin/$t"
  done
  for t in llvm-dlltool llvm-dlltool-14 clang-cl clang-cl-14 lld-link emcc emcmake node python3 wine; do
    [ ! -e "$out/bin/$t" ] || fail "the bare PATH holds $t"
  done
  # CMake looks in /usr/bin and the like besides PATH unless told not to.
  bare() { env PATH="$out/bin" CMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF "$@"; }
  mingw=()
  command -v x86_64-w64-mingw32-g++-posix >/dev/null && mingw=(mingw)
  for kind in native "${mingw[@]}"; do
    toolchain=()
    [ "$kind" = native ] || toolchain=(--toolchain "$src/cmake/toolchain-x86_64-mingw32.cmake")
    log=$out/$kind.log
    bare cmake -S "$src/tests/package/subdirectory" -B "$out/$kind" "${toolchain[@]}" -DVALDRIN_SOURCE_DIR="$src" \
      -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
      >"$log" 2>&1 || { cat "$log" >&2; fail "the $kind add_subdirectory build does not configure without the optional tools"; }
    bare cmake --build "$out/$kind" -j2 >>"$log" 2>&1 || { cat "$log" >&2; fail "the $kind add_subdirectory build failed"; }
    grep -qE 'CMake (Error|Warning)' "$log" && { cat "$log" >&2; fail "the $kind add_subdirectory build warns"; }
  done
  # A top-level native build there leaves out, with a word each, what needs
  # a missing tool: the tests, the benchmarks, the offline page.
  log=$out/top-native.log
  bare cmake -S "$src" -B "$out/top-native" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$log" 2>&1 ||
    { cat "$log" >&2; fail "a top-level build without the optional tools does not configure"; }
  for word in 'GoogleTest not found: the tests are left out' 'emcmake or Node.js not found'; do
    grep -qF "$word" "$log" || { cat "$log" >&2; fail "no word '$word'"; }
  done
  if [ ${#mingw[@]} -gt 0 ]; then
    log=$out/top.log
    bare cmake -S "$src" -B "$out/top" --toolchain "$src/cmake/toolchain-x86_64-mingw32.cmake" \
      -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
      -DVALDRIN_BUILD_TESTS=OFF -DVALDRIN_INSTALL=OFF >"$log" 2>&1 ||
      { cat "$log" >&2; fail "a top-level MinGW build without llvm-dlltool does not configure"; }
    grep -q 'llvm-dlltool not found: no VALDRIN.lib' "$log" || { cat "$log" >&2; fail "no word that VALDRIN.lib is left out"; }
    bare cmake --build "$out/top" -j2 --target valdrin >>"$log" 2>&1 || { cat "$log" >&2; fail "the top-level MinGW build"; }
    if [ ! -f "$out/top/VALDRIN.dll" ] || [ -e "$out/top/VALDRIN.lib" ]; then
      fail "the top-level MinGW build: VALDRIN.dll alone"
    fi
  fi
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
  # scripts/deb.sh: dpkg-buildpackage -b with debhelper, from a copy of the
  # source tree, whatever this build tree's prefix.
  out=$work/deb
  rm -rf "$out"
  env -u VALDRIN_DEB_MAINTAINER -u DEBFULLNAME -u DEBEMAIL -u VALDRIN_DEB_RELEASE \
    "$src/scripts/deb.sh" "$out" >"$work/deb.log" 2>&1 || { cat "$work/deb.log" >&2; fail "scripts/deb.sh failed"; }
  # The page is in exactly when its build dependencies are installed.
  with_page=
  if (cd "$src" && dpkg-checkbuilddeps) >/dev/null 2>&1; then
    with_page=1
  fi
  check_debs "$out" "$version" "$(sed -n 's/^Maintainer: //p' "$src/debian/control")" "$with_page"
  # Unpacked in a scratch root, the packages are a complete install under usr.
  root=$out/root
  check_tree "$root/usr" "lib/$triplet" packaged
  readelf -d "$root/usr/bin/valdrin" | grep -qE 'RUNPATH|RPATH' && fail "the packaged tool carries a RUNPATH"
  [ "$(sed -n 's/^prefix=//p' "$root/usr/lib/$triplet/pkgconfig/valdrin.pc")" = /usr ] || fail "valdrin.pc's prefix is not /usr"
  # The tool finds the unpacked library only through LD_LIBRARY_PATH here.
  export LD_LIBRARY_PATH=$root/usr/lib/$triplet
  "$root/usr/bin/valdrin" --version | grep -qF "$version" || fail "the packaged tool"
  code=$("$root/usr/bin/valdrin" encrypt -- "$id")
  [ "$("$root/usr/bin/valdrin" decrypt -- "$code")" = "$id" ] || fail "the packaged tool does not round-trip"
  build_examples "$root/usr" "lib/$triplet" "$out/examples" "pkg-config --define-variable=prefix=$root/usr"
  # cpack in a build tree, the way these packages were once made, names the
  # way they are made now.
  if (cd "$bin" && cpack -G DEB) >"$out/cpack.log" 2>&1 || ! grep -q 'run scripts/deb.sh' "$out/cpack.log"; then
    fail "cpack -G DEB in $bin does not point to scripts/deb.sh: $(cat "$out/cpack.log")"
  fi
  # A maintainer that is not "Name <address>" is refused before any build.
  if VALDRIN_DEB_MAINTAINER=nobody "$src/scripts/deb.sh" "$out/refused" >"$out/refused.log" 2>&1 ||
    ! grep -q 'must read "Name <address>"' "$out/refused.log"; then
    fail "scripts/deb.sh took the maintainer 'nobody': $(cat "$out/refused.log")"
  fi
  ;;
archive)
  # The packages from the tree a release tarball has: git archive writes its
  # files with mode 0664, and this builder's umask (002) would leave its
  # directories 0775. What the packages hold must not depend on either.
  # Built with a maintainer and revision of the builder's choosing.
  git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "package archive: $src is no git checkout"; exit 77; }
  out=$work/archive
  rm -rf "$out" && mkdir -p "$out/src"
  # HEAD with the tracked files' changes not yet committed, as git archive
  # writes it (git stash create makes that commit and changes nothing).
  commit=$(git -C "$src" stash create)
  maintainer='Archive Builder <builder@valdrin.test>'
  (
    umask 002
    git -C "$src" archive "${commit:-HEAD}" | tar -x -C "$out/src"
    VALDRIN_DEB_MAINTAINER=$maintainer VALDRIN_DEB_RELEASE=3 "$out/src/scripts/deb.sh" --no-page "$out/debs" >"$out/build.log" 2>&1
  ) || { cat "$out/build.log" >&2; fail "the packages of a git archive export did not build"; }
  [ "$(stat -c %a "$out/src/cmake/valdrin.pc.in")" = 664 ] || fail "the export's files are not mode 0664"
  check_debs "$out/debs" "$version" "$maintainer" "" 3
  # Whatever lintian checks: every file 0644 or 0755, every directory 0755.
  for deb in "$out"/debs/*.deb; do
    modes=$(dpkg-deb -c "$deb" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/')
    [ -z "$modes" ] || fail "$(basename "$deb") holds files of other modes: $modes"
  done
  ;;
version_once)
  # The version is written once, in include/valdrin.h: an export of the tree
  # with another version there installs that version everywhere.
  git -C "$src" rev-parse --git-dir >/dev/null 2>&1 || { echo "package version_once: $src is no git checkout"; exit 77; }
  out=$work/version_once
  rm -rf "$out" && mkdir -p "$out/src"
  commit=$(git -C "$src" stash create)
  git -C "$src" archive "${commit:-HEAD}" | tar -x -C "$out/src"
  build=$(sed -n 's/^#define VALDRIN_FILE_VERSION_BUILD \([0-9]*\)$/\1/p' "$out/src/include/valdrin.h")
  other=${version%.*}.$((build + 7))
  sed -i "s/^#define VALDRIN_FILE_VERSION_BUILD $build\$/#define VALDRIN_FILE_VERSION_BUILD $((build + 7))/;
    s/^#define VALDRIN_VERSION_STRING \"$version\"\$/#define VALDRIN_VERSION_STRING \"$other\"/" "$out/src/include/valdrin.h"
  grep -qF "\"$other\"" "$out/src/include/valdrin.h" || fail "could not set the version $other in the export"
  "$out/src/scripts/deb.sh" --no-page "$out/debs" >"$out/build.log" 2>&1 ||
    { cat "$out/build.log" >&2; fail "the export with version $other did not build"; }
  for name in libvaldrin1 libvaldrin-dev valdrin; do
    [ "$(dpkg-deb -f "$out/debs/${name}_$other-1_"*.deb Version)" = "$other-1" ] || fail "$name is not version $other-1"
    dpkg-deb -x "$out/debs/${name}_$other-1_"*.deb "$out/root"
  done
  p=$out/root/usr
  [ -f "$p/lib/$triplet/libvaldrin.so.$other" ] || fail "no libvaldrin.so.$other"
  LD_LIBRARY_PATH=$p/lib/$triplet "$p/bin/valdrin" --version | grep -qF "$other" || fail "valdrin --version does not say $other"
  [ "$(PKG_CONFIG_PATH=$p/lib/$triplet/pkgconfig pkg-config --modversion valdrin)" = "$other" ] || fail "valdrin.pc's Version"
  grep -qF "\"$other\"" "$p/lib/$triplet/cmake/valdrin/valdrinConfigVersion.cmake" || fail "the CMake package's version"
  for page in "$p"/share/man/man*/*; do
    [ "$(zcat "$page" | head -c 4)" != '.so ' ] || continue
    zcat "$page" | grep -qE "^\.TH .* \"valdrin ${other//./\\.}\" " || fail "$page: its .TH line does not say valdrin $other"
  done
  ;;
reprefix)
  # A tree configured for /usr, then for another prefix and installed
  # without building again: the installed tool finds the library installed
  # beside it, in that prefix's lib.
  out=$work/reprefix
  rm -rf "$out"
  {
    cmake -S "$src" -B "$out/build" -DCMAKE_INSTALL_PREFIX=/usr -DVALDRIN_BUILD_TESTS=OFF \
      -DVALDRIN_BUILD_BENCHMARKS=OFF -DVALDRIN_BUILD_WEB=OFF &&
      cmake --build "$out/build" -j2 &&
      cmake "$out/build" -DCMAKE_INSTALL_PREFIX="$out/prefix" && cmake --install "$out/build"
  } >"$out.log" 2>&1 || { cat "$out.log" >&2; fail "the tree configured again for $out/prefix did not install"; }
  check_tool "$out/prefix" lib
  ;;
*)
  fail "unknown case '$case_name'"
  ;;
esac
echo "package $case_name: ok"
