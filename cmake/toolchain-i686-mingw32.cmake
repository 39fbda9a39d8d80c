# SPDX-License-Identifier: MIT
# 32-bit Windows with the i686 MinGW-w64 cross compiler (POSIX thread model),
# programs run under Wine. Debian: g++-mingw-w64-i686-posix,
# binutils-mingw-w64-i686, wine, wine32:i386.
#
#   cmake -S . -B build/win32 --toolchain cmake/toolchain-i686-mingw32.cmake
#
# or the win32 preset.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(_mingw i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)
