# VALDRIN.dll, the tools and the unit tests cross-built for 32-bit Windows
# with MinGW-w64 and run under Wine, with a prefix private to build/win32.
# The cross-check against the Linux library needs build/default's
# libvaldrin.so, so that is brought up to date first.
set -euo pipefail
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-windres i686-w64-mingw32-objdump wine; do
  if ! command -v "$tool" >/dev/null; then
    echo "40-win32: $tool is missing; scripts/setup.sh installs it (as root)" >&2
    exit 1
  fi
done
cmake --preset default >/dev/null
cmake --build --preset default --target valdrin
# The zip holds the offline page when emscripten is here to build it.
page=
if command -v emcc >/dev/null; then
  page=$(scripts/web-page.sh)
fi
cmake --preset win32 -DVALDRIN_WEB_PAGE="$page"
cmake --build --preset win32
ctest --preset win32
