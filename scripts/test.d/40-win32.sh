# VALDRIN.dll, the tools and the unit tests cross-built for 32-bit Windows
# with MinGW-w64 and run under Wine, with a prefix private to build/win32.
# Needs the default preset: the cross-check reads and writes codes with its
# libvaldrin.so.
source "$(dirname "$0")/common.bash"
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-windres i686-w64-mingw32-objdump wine; do
  if ! command -v "$tool" >/dev/null; then
    echo "40-win32: $tool is missing; scripts/setup.sh win32 installs it (as root)" >&2
    exit 1
  fi
done
need_preset default
need_preset win32 -DVALDRIN_LINUX_LIBRARY="$PWD/build/default/libvaldrin.so"
ctest --preset win32 -j "$jobs"
