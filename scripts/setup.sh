#!/usr/bin/env bash
# scripts/setup.sh [SET...]
# Installs the Debian 12 packages a set of tasks needs, when they are
# missing. As root it runs apt-get; otherwise it prints what to install.
#
#   build      a compiler and CMake: the library and the tool (scripts/demo.sh)
#   unit       build, and the unit tests and benchmarks of the default preset
#   sanitizers clang, its runtimes and valgrind (asan, tsan, fuzz, valgrind)
#   win32      MinGW-w64, Wine and a virtual display (the win32 preset)
#   package    the package, manual page and Python tests
#   lint       clang-format, clang-tidy, shellcheck, flake8
#   test       all of the above: what scripts/test.sh runs (the default)
set -euo pipefail

declare -A sets=(
  [build]="cmake g++ make"
  [unit]="cmake g++ make pkg-config libgtest-dev googletest libbenchmark-dev libssl-dev python3"
  [sanitizers]="clang clang-14 libclang-rt-14-dev valgrind"
  [win32]="g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 xvfb xauth"
  [package]="file dpkg-dev lintian zip groff-base man-db python3 python3-venv"
  [lint]="clang-format-14 clang-tidy-14 shellcheck flake8"
)
sets[test]="${sets[unit]} ${sets[sanitizers]} ${sets[win32]} ${sets[package]} ${sets[lint]}"

[ $# -gt 0 ] || set -- test
packages=()
for s in "$@"; do
  if [ -z "${sets[$s]:-}" ]; then
    echo "setup.sh: unknown set '$s'; sets: ${!sets[*]}" >&2
    exit 2
  fi
  read -r -a words <<<"${sets[$s]}"
  packages+=("${words[@]}")
done

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

i386=
for p in "${missing[@]}"; do
  [[ $p == *:i386 ]] && i386=1
done
if [ "$(id -u)" -ne 0 ]; then
  echo "valdrin needs these Debian packages: ${missing[*]}" >&2
  echo "install them as root with:" >&2
  echo "  ${i386:+dpkg --add-architecture i386 && }apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
if [ -n "$i386" ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
