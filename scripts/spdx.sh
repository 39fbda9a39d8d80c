#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/spdx.sh --check   lists the tracked source, script and build files
#                           without an SPDX-License-Identifier line near the
#                           top; fails when there is one
# scripts/spdx.sh --fix     gives each of them the line, in its comment syntax,
#                           after a #! line if there is one (--add: the same)
# scripts/spdx.sh --others  lists the tracked files it takes for data or
#                           documents and leaves alone: after a merge, look
#                           there for a new kind of source it does not know
#
# The files are found by name in git ls-files (scripts/ls-files.sh), so files added later are
# covered: C, C++ and C# sources, JavaScript and TypeScript, Python, shell, CMake,
# Makefiles, YAML, the .def, .rc, linker map, pkg-config, .toml, .cfg and .ini
# files, the .NET binding's XML files (after their XML declaration), manual
# pages, the tool
# configuration dot files, and anything with a #! line. Data (vectors, corpora,
# symbol lists), documents and JSON (which has no comments) are not sources.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case $mode in
  --check | --others) ;;
  --fix | --add) mode=--fix ;;
  *) echo "usage: scripts/spdx.sh --check | --fix | --others" >&2; exit 2 ;;
esac

line='SPDX-License-Identifier: MIT'

# The comment that carries the line in FILE, or nothing for a file that is
# not a source.
comment_for() {
  local f=$1
  case $f in
    CMakeLists.txt | */CMakeLists.txt) echo "# $line" ;;
    fuzz/corpus/* | fuzz/rejects/* | *.json | *.md | *.txt | cmake/debian/changelog.in | */py.typed) return ;;
    *.c | include/*.h | *.h.in | *.rc | *.map) echo "/* $line */" ;;
    *.cpp | *.cc | *.cxx | *.h | *.hpp | *.js | *.mjs | *.cjs | *.ts | *.cs | *.cs.in) echo "// $line" ;;
    *.dll.config | *.xml.in) echo "<!-- $line -->" ;;
    *.py | *.pyi | *.sh | *.bash | *.cmake | *.cmake.in | *.pc.in | *.toml | *.cfg | *.ini | *.yml | *.yaml | */Makefile | Makefile) echo "# $line" ;;
    *.def) echo "; $line" ;;
    man/*.[0-9]) echo ".\\\" $line" ;;
    .clang-format | .clang-tidy | .editorconfig | .flake8 | .shellcheckrc | .gitignore) echo "# $line" ;;
    *)
      if head -c 2 "$f" | grep -q '^#!'; then
        echo "# $line"
      fi
      ;;
  esac
}

missing=0
while IFS= read -r f; do
  [ -f "$f" ] || continue
  comment=$(comment_for "$f")
  if [ "$mode" = --others ]; then
    case $f in fuzz/corpus/* | fuzz/rejects/*) continue ;; esac
    [ -n "$comment" ] || echo "$f"
    continue
  fi
  [ -n "$comment" ] || continue
  if head -n 5 "$f" | grep -qF "$line"; then
    continue
  fi
  if [ "$mode" = --check ]; then
    echo "$f: no '$line' line in its first five lines"
    missing=$((missing + 1))
    continue
  fi
  tmp=$(mktemp)
  if head -c 2 "$f" | grep -q '^#!' || head -c 5 "$f" | grep -q '^<?xml'; then
    { head -n 1 "$f"; echo "$comment"; tail -n +2 "$f"; } >"$tmp"
  else
    { echo "$comment"; cat "$f"; } >"$tmp"
  fi
  cat "$tmp" >"$f"
  rm -f "$tmp"
  echo "added: $f"
done < <(scripts/ls-files.sh)
if [ "$mode" = --check ] && [ $missing -gt 0 ]; then
  echo "spdx: $missing files without a licence line; scripts/spdx.sh --fix gives them one" >&2
  exit 1
fi
