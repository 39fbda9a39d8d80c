#!/usr/bin/env bash
# Installs what building and testing valdrin needs on Debian 12, when it is
# missing. As root it runs apt-get; otherwise it prints what to install.
set -euo pipefail

packages=(
  cmake g++ make pkg-config file
  libgtest-dev googletest libbenchmark-dev
  clang clang-14 libclang-rt-14-dev valgrind
  libssl-dev
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  llvm-14 lld-14 clang-tools-14
  wine wine32:i386 wine64 xvfb xauth
  python3 python3-venv dpkg-dev zip groff-base man-db
  zsh
  emscripten node-acorn chromium
)
# Node and npm: Debian's, unless a node with its own npm is installed already
# (the nodesource packages bundle npm and conflict with Debian's).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

# The browser tests' npm packages (web/test), exactly as the lock file has
# them, from the npm registry; run after the Debian packages are in.
npm_packages() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/web/test"
  if [ ! -f "$dir/node_modules/.package-lock.json" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    echo "npm ci in web/test"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "valdrin needs these Debian packages: ${missing[*]}" >&2
  echo "install them as root with:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
npm_packages
