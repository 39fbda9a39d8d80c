# SPDX-License-Identifier: MIT
# VALDRIN.dll, the tools and the unit tests cross-built with MinGW-w64 for
# 32-bit and for 64-bit Windows and run under Wine, each with a prefix private
# to its build folder (build/win32, build/win64); VALDRIN.lib of each through
# an MSVC-ABI host. Needs the default preset: the cross-checks read and write
# codes with its libvaldrin.so.
source "$(dirname "$0")/common.bash"
for tool in i686-w64-mingw32-g++-posix i686-w64-mingw32-windres i686-w64-mingw32-objdump \
  x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres x86_64-w64-mingw32-objdump wine; do
  if ! command -v "$tool" >/dev/null; then
    echo "40-windows: $tool is missing; scripts/setup.sh windows installs it (as root)" >&2
    exit 1
  fi
done
need_preset default
# tests/win32/wine-run.sh starts the 64-bit programs without address
# randomization, which would now and then put the loader's heap where Wine
# maps the shared user data and fail the start (tests/win32/README.md).
if ! setarch -R true 2>/dev/null; then
  echo "40-windows: setarch -R is refused here: the 64-bit programs start with address randomization," \
    "and about one start in 15,000 fails with status 1 and no output" >&2
fi
# tests/win32/wine-run.sh starts each program once and writes a line for
# each: the count printed below is the number of Wine starts this stage's
# passing tests rest on.
for preset in win32 win64; do
  rm -f "build/$preset/wine-run.starts"
done
for preset in win32 win64; do
  echo "--- $preset"
  # The zips hold the offline page by default when emscripten and Node are
  # here: each build makes it (build/win32/web-page).
  need_preset $preset -DVALDRIN_LINUX_LIBRARY="$PWD/build/default/libvaldrin.so" -DVALDRIN_WEB_PAGE=
  ctest --preset $preset -j "$jobs"
done
for preset in win32 win64; do
  programs=0
  [ -f "build/$preset/wine-run.starts" ] && programs=$(wc -l <"build/$preset/wine-run.starts")
  echo "$preset: $programs programs started under Wine, each once"
done
