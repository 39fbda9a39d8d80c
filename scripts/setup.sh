#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/setup.sh [SET...]
# Installs the Debian 12 packages a set of tasks needs, when they are
# missing. As root it runs apt-get; otherwise it prints what to install.
#
#   build      a compiler and CMake: the library and the tool (scripts/demo.sh)
#   unit       build, and the unit tests and benchmarks of the default preset
#              (with the Python binding's compiled module)
#   sanitizers clang, its runtimes and valgrind (asan, tsan, fuzz, valgrind)
#   windows    MinGW-w64 for 32- and 64-bit Windows, Wine, a virtual display
#              and the LLVM tools for VALDRIN.lib (win32, win64); also: win32
#   package    the package (debhelper), manual page and Python tests (the
#              Python wheels built with setuptools)
#   dotnet     Mono's C# compiler and runtime and NUnit (the .NET binding)
#   web        emscripten, Node, npm and Chromium (the wasm preset), and the
#              browser tests' npm packages from web/test/package-lock.json
#   lint       clang-format, clang-tidy, shellcheck, flake8, mypy
#   test       all of the above: what scripts/test.sh runs (the default)
set -euo pipefail

declare -A sets=(
  [build]="cmake g++ make"
  [unit]="cmake g++ make pkg-config libgtest-dev googletest libbenchmark-dev libssl-dev python3 python3-dev zsh fish qemu-user"
  [sanitizers]="clang clang-14 libclang-rt-14-dev valgrind"
  [windows]="g++-mingw-w64-i686-posix binutils-mingw-w64-i686 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             llvm-14 lld-14 clang-tools-14 wine wine32:i386 wine64 xvfb xauth"
  [package]="file dpkg-dev debhelper build-essential lintian zip groff-base man-db python3 python3-venv
             python3-dev python3-setuptools python3-wheel python3-pip"
  [dotnet]="mono-mcs mono-devel libnunit-cil-dev nunit-console"
  [web]="emscripten node-acorn chromium"
  [lint]="clang-format-14 clang-tidy-14 shellcheck flake8 python3-mypy"
)
sets[win32]="${sets[windows]}"
sets[test]="${sets[unit]} ${sets[sanitizers]} ${sets[windows]} ${sets[package]} ${sets[dotnet]} ${sets[web]} ${sets[lint]}"

[ $# -gt 0 ] || set -- test
packages=()
web=
for s in "$@"; do
  if [ -z "${sets[$s]:-}" ]; then
    echo "setup.sh: unknown set '$s'; sets: ${!sets[*]}" >&2
    exit 2
  fi
  read -r -d '' -a words <<<"${sets[$s]}" || true # every line of the set
  packages+=("${words[@]}")
  [[ $s != web && $s != test ]] || web=1
done
# Node and npm: Debian's, unless a node with its own npm is installed already
# (the nodesource packages bundle npm and conflict with Debian's).
if [ -n "$web" ]; then
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi

# The npm packages of the browser tests (web/test) and of the npm package's
# type checks (bindings/js/typescript), exactly as their lock files have
# them, from the npm registry; run after the Debian packages are in.
npm_packages() {
  [ -n "$web" ] || return 0
  local root dir
  root="$(cd "$(dirname "$0")/.." && pwd)"
  for dir in "$root/web/test" "$root/bindings/js/typescript"; do
    if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
      echo "npm ci in ${dir#"$root"/}"
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
  done
}

missing=()
for p in $(printf '%s\n' "${packages[@]}" | sort -u); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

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
npm_packages
