# Packages: the install tree, both example hosts, add_subdirectory and the
# Debian package in a scratch root (ctest -L package), with the offline page
# when emscripten can build it, then the Debian package
# installed on this machine with apt-get when running as root in CI.
set -euo pipefail
# The offline page goes in the packages when emscripten is here to build it.
page=
if command -v emcc >/dev/null; then
  page=$(scripts/web-page.sh)
else
  echo "70-package: no emcc; the packages are checked without valdrin.html"
fi
cmake --preset default -DVALDRIN_WEB_PAGE="$page"
cmake --build --preset default
ctest --preset default -L package
(cd build/default && cpack -G DEB)
deb=$(ls build/default/valdrin_*.deb)
echo "built $deb"

if [ "$(id -u)" -ne 0 ] || [ "${CI:-}" != true ]; then
  echo "not root in CI: the package was checked in a scratch root only"
  exit 0
fi
if dpkg-query -W -f='${Status}' valdrin 2>/dev/null | grep -q 'install ok installed'; then
  echo "a valdrin package is installed already; leaving this machine's packages alone"
  exit 0
fi
src=$PWD
export DEBIAN_FRONTEND=noninteractive
trap 'apt-get remove -y -qq --purge valdrin >/dev/null || true' EXIT
apt-get install -y -qq "./$deb"
id='USB\VID_046D&PID_C52B&MI_00'
code=$(/usr/bin/valdrin encrypt -- "$id")
[ "$(/usr/bin/valdrin decrypt -- "$code")" = "$id" ] || { echo "FAIL: the installed valdrin does not round-trip" >&2; exit 1; }
# Found by the loader, the manual, pkg-config and CMake without any path.
lib=$(env -u LD_LIBRARY_PATH ldd /usr/bin/valdrin | awk '$1 == "libvaldrin.so.1" {print $3}')
[ "$(readlink -f "$lib")" = /usr/lib/libvaldrin.so.1.0.1.2 ] || { echo "FAIL: /usr/bin/valdrin loads '$lib'" >&2; exit 1; }
# The Python binding, given no path, takes the installed library.
[ "$(cd / && env -u VALDRIN_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$src/bindings/python" python3 -c 'import valdrin; print(valdrin.library_path())')" = libvaldrin.so.1 ]
man -w valdrin >/dev/null && man -w 3 valdrin >/dev/null
[ -z "$page" ] || cmp /usr/share/valdrin/valdrin.html "$page"
[ "$(pkg-config --modversion valdrin)" = 1.0.1.2 ]
work=$(mktemp -d)
cmake -S examples/cpp -B "$work/cpp" >/dev/null && cmake --build "$work/cpp" >/dev/null
"$work/cpp/host" "$id" | grep -q '^code: '
cc -o "$work/c-host" examples/c/host.c $(pkg-config --cflags --libs valdrin) && "$work/c-host" "$id" | grep -q '^code: '
rm -rf "$work"
echo "the Debian package installs with apt-get and its tool, manual pages, pkg-config and CMake files work"
