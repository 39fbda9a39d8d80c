# SPDX-License-Identifier: MIT
# What the MinGW-w64 cross toolchains share; the toolchain files set
# CMAKE_SYSTEM_PROCESSOR and _mingw (the target triple) and include this.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_mingw}-windres)
# Libraries, headers and packages are the target's: below the cross root,
# and below each prefix the user names (-DCMAKE_PREFIX_PATH=C:/valdrin, an
# unpacked zip), which the cross root alone would move below itself and so
# never find.
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# g++ 12 (Debian 12's cross compilers) reports overlapping copies inside
# std::string's operator+ that cannot happen (GCC bug 105329); with warnings
# as errors it would stop the build.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# Programs carry their own C++ runtime and thread library, so Wine (or a
# Windows machine) runs them with nothing beside them but VALDRIN.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs, test discovery and anything else that runs a built program
# go through Wine, with a prefix private to this build directory, made for
# the programs' architecture. --text turns the programs' CR LF line ends into
# LF for the tools that read their output (test discovery among them).
get_filename_component(_valdrin_source "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${_valdrin_source}/tests/win32/wine-run.sh;--text;${CMAKE_BINARY_DIR}")
