#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/ls-files.sh [-z] [PATTERN...]
# The project's files, as git ls-files lists them (PATTERN as there: '*.py'):
# in a git checkout, the tracked files; in a tree without git (a release
# tarball, which git archive writes from the tracked files), every file but
# what .gitignore names (builds, node_modules, Python caches). Paths are
# relative to the top folder; -z ends each with a NUL instead of a line feed.
set -euo pipefail
cd "$(dirname "$0")/.."
end='\n'
if [ "${1:-}" = -z ]; then
  end='\0'
  shift
fi
# (A tree exported below another checkout, as the package tests make, is no
# checkout of its own.)
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  if [ "$end" = '\0' ]; then
    exec git ls-files -z -- "$@"
  fi
  exec git ls-files -- "$@"
fi
names=()
for p in "$@"; do
  [ ${#names[@]} -eq 0 ] || names+=(-o)
  names+=(-name "$p")
done
[ ${#names[@]} -eq 0 ] || names=('(' "${names[@]}" ')')
sort=(sort)
[ "$end" = '\n' ] || sort+=(-z)
find . \( -path ./build -o -path ./.git -o -name node_modules -o -name __pycache__ \) -prune -o \
  -type f ! -name '*.pyc' "${names[@]}" -printf "%P$end" | LC_ALL=C "${sort[@]}"
