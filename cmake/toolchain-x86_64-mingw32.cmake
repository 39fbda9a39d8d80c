# SPDX-License-Identifier: MIT
# 64-bit Windows with the x86_64 MinGW-w64 cross compiler (POSIX thread
# model), programs run under 64-bit Wine. Debian: g++-mingw-w64-x86-64-posix,
# binutils-mingw-w64-x86-64, wine, wine64.
#
#   cmake -S . -B build/win64 --toolchain cmake/toolchain-x86_64-mingw32.cmake
#
# or the win64 preset.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(_mingw x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-cross.cmake)
