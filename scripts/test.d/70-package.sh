# SPDX-License-Identifier: MIT
# Packages: the install tree, both example hosts, add_subdirectory, the C-only
# hosts, the RUNPATH checks and the Debian packages (scripts/deb.sh, with the
# offline page when emscripten can build it) in a scratch root with lintian
# (ctest -L package), all from the default tree as a fresh configure leaves
# it; then lintian's full report on those packages and, as root in CI, the
# packages installed on this machine with apt-get, used and removed again.
source "$(dirname "$0")/common.bash"
need_preset default
# Here the Debian packages are checked, not skipped.
command -v dh >/dev/null || { echo "70-package: no debhelper; scripts/setup.sh package installs it (as root)" >&2; exit 1; }
ctest --preset default -j "$jobs" -L package
out=build/default/tests/package/work/deb
all=("$out"/*.deb)
printf 'built %s\n' "${all[@]}"
# The three that apt-get installs below; the rest are their -dbgsym packages.
debs=("$out"/libvaldrin1_*.deb "$out"/libvaldrin-dev_*.deb "$out"/valdrin_*.deb)
page=
if (dpkg-checkbuilddeps && command -v emcmake && command -v node) >/dev/null 2>&1; then
  page=$PWD/$out/root/usr/share/valdrin/valdrin.html
  # The default build makes the page and installs it too (build/default/web-page).
  grep -qx "VALDRIN_PAGE_INSTALLED:INTERNAL=$PWD/build/default/web-page/valdrin.html" build/default/CMakeCache.txt ||
    { echo "FAIL: the default build does not install its own offline page" >&2; exit 1; }
else
  echo "70-package: the page's build dependencies (debian/control) are missing; the packages were built without valdrin.html"
fi
lintian --pedantic --info --show-overrides "${all[@]}"
echo "lintian: $(lintian --pedantic --info "${all[@]}" 2>&1 | grep -c '^[EWIPX]:' || true) tags in ${#all[@]} packages (the overridden ones shown above with O:)"

if [ "$(id -u)" -ne 0 ] || [ "${CI:-}" != true ]; then
  echo "not root in CI: the packages were checked in a scratch root only"
  exit 0
fi
for p in libvaldrin1 libvaldrin-dev valdrin; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "$p is installed already; leaving this machine's packages alone"
    exit 0
  fi
done
src=$PWD
work=$(mktemp -d)
export DEBIAN_FRONTEND=noninteractive
# What apt-get brings in besides the three (a dependency missing here) goes
# out with them, so the machine is left as it was found.
mapfile -t added < <(apt-get install -s --no-install-recommends "${debs[@]/#/./}" | awk '$1 == "Inst" {print $2}')
echo "apt-get installs: ${added[*]}"
cleanup() {
  apt-get remove -y --purge "${added[@]}" 2>&1 | grep -E '^(Removing|Purging)' || true
  rm -rf "$work"
}
trap cleanup EXIT
apt-get install -y --no-install-recommends "${debs[@]/#/./}" 2>&1 | grep -E '^(Unpacking|Setting up|Processing triggers)' || true
for p in libvaldrin1 libvaldrin-dev valdrin; do
  dpkg-query -W -f='${Status}' "$p" | grep -q 'install ok installed' || { echo "FAIL: $p did not install" >&2; exit 1; }
done
triplet=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
version=$(sed -n 's/^#define VALDRIN_VERSION_STRING "\(.*\)"$/\1/p' include/valdrin.h)
id='USB\VID_046D&PID_C52B&MI_00'
(
  cd /
  set -x
  valdrin --version
  pkg-config --libs valdrin
  pkg-config --cflags valdrin
  env -u LD_LIBRARY_PATH ldd /usr/bin/valdrin | grep libvaldrin
)
code=$(/usr/bin/valdrin encrypt -- "$id")
[ "$(/usr/bin/valdrin decrypt -- "$code")" = "$id" ] || { echo "FAIL: the installed valdrin does not round-trip" >&2; exit 1; }
# Found by the loader, the manual, pkg-config and CMake without any path.
lib=$(env -u LD_LIBRARY_PATH ldd /usr/bin/valdrin | awk '$1 == "libvaldrin.so.1" {print $3}')
[ "$(readlink -f "$lib")" = "/usr/lib/$triplet/libvaldrin.so.$version" ] || { echo "FAIL: /usr/bin/valdrin loads '$lib'" >&2; exit 1; }
# The Python binding, given no path, takes the installed library.
[ "$(cd / && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$src/bindings/python" python3 -c 'import valdrin; print(valdrin.library_path())')" = libvaldrin.so.1 ]
man -w valdrin >/dev/null && man -w 3 valdrin >/dev/null && man -w valdrin-trace >/dev/null
# Every call has its page name: man valdrin_check opens valdrin(3).
man -P cat valdrin_check 2>/dev/null | grep -q 'valdrin_check' || { echo "FAIL: man valdrin_check finds no page" >&2; exit 1; }
[ -z "$page" ] || cmp /usr/share/valdrin/valdrin.html "$page"
[ "$(pkg-config --modversion valdrin)" = "$version" ]
[ "$(pkg-config --libs valdrin | xargs)" = -lvaldrin ] || { echo "FAIL: pkg-config --libs valdrin: $(pkg-config --libs valdrin)" >&2; exit 1; }
# A find_package(valdrin) host, and C hosts of both libraries through pkg-config.
cmake -S examples/cpp -B "$work/cpp" >"$work/cpp.log" && cmake --build "$work/cpp" >>"$work/cpp.log"
grep "valdrin_DIR:PATH=" "$work/cpp/CMakeCache.txt"
"$work/cpp/host" "$id" | grep '^code: '
# shellcheck disable=SC2046 # pkg-config's words
cc -o "$work/c-host" examples/c/host.c $(pkg-config --cflags --libs valdrin)
"$work/c-host" "$id" | grep -q '^code: '
# shellcheck disable=SC2046
cc -DVALDRIN_STATIC -o "$work/c-host-static" examples/c/host.c $(pkg-config --cflags valdrin) "/usr/lib/$triplet/libvaldrin.a"
"$work/c-host-static" "$id" | grep -q '^code: '
trap - EXIT
cleanup
for p in libvaldrin1 libvaldrin-dev valdrin; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "FAIL: $p is still installed" >&2
    exit 1
  fi
done
if [ -e /usr/bin/valdrin ] || [ -e "/usr/lib/$triplet/libvaldrin.so.1" ]; then
  echo "FAIL: files left after apt-get remove" >&2
  exit 1
fi
echo "the Debian packages install and remove with apt-get; the tool, manual pages, pkg-config and CMake files work"
