# VALDRIN.dll, the tools and the unit tests cross-built with MinGW-w64 for
# 32-bit and for 64-bit Windows and run under Wine, each with a prefix private
# to its build folder (build/win32, build/win64); VALDRIN.lib of each through
# an MSVC-ABI host. The cross-checks against the Linux library need
# build/default's libvaldrin.so, so that is brought up to date first.
set -euo pipefail
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-windres i686-w64-mingw32-objdump \
  x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres x86_64-w64-mingw32-objdump wine; do
  if ! command -v "$tool" >/dev/null; then
    echo "40-windows: $tool is missing; scripts/setup.sh installs it (as root)" >&2
    exit 1
  fi
done
cmake --preset default >/dev/null
cmake --build --preset default --target valdrin
# The zips hold the offline page when emscripten is here to build it.
page=
if command -v emcc >/dev/null; then
  page=$(scripts/web-page.sh)
fi
for preset in win32 win64; do
  echo "--- $preset"
  cmake --preset $preset -DVALDRIN_WEB_PAGE="$page"
  cmake --build --preset $preset
  ctest --preset $preset
done
