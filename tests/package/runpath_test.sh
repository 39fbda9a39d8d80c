#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# shellcheck disable=SC2016 # $ORIGIN is the loader's, never the shell's
# runpath_test.sh [--skip SUBDIR] DIR...   checks every ELF file below each DIR
#                                          (SUBDIR: a path below DIR left out)
# runpath_test.sh --notices WORK checks that the check fails on bad programs
#
# No RUNPATH or RPATH entry may be empty or relative: the loader reads an
# empty entry as the current directory and a relative one from it, so a
# program run from a directory someone else controls would load their code.
# An entry is an absolute path or begins with $ORIGIN.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

# Prints "FILE: ENTRIES" for each ELF file below DIR whose search path has an
# entry that is empty or relative; returns 1 when there was one.
check_dir() {
  local dir=$1 bad=0 count=0 f paths entry
  while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')" = 7f454c46 ] || continue
    count=$((count + 1))
    paths=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || continue
    while IFS= read -r line; do
      local -a entries=()
      # The ':' added at the end keeps an empty last entry as a field.
      IFS=: read -r -a entries <<<"$line:"
      for entry in "${entries[@]}"; do
        case $entry in
          /* | '$ORIGIN' | '$ORIGIN/'*) ;;
          *) echo "$f: empty or relative entry '$entry' in [$line]"; bad=1 ;;
        esac
      done
    done <<<"$paths"
  done < <(find "$dir" ${skip:+-path "$dir/$skip" -prune -o} -type f -print0)
  echo "$dir: $count ELF files checked" >&2
  return $bad
}

if [ "${1:-}" = --notices ]; then
  work=$2
  rm -rf "$work" && mkdir -p "$work"
  printf 'int main(void) { return 0; }\n' >"$work/main.c"
  for rpath in ':' '/usr/lib:' ':/usr/lib' 'lib' '/usr/lib::/lib' '$ORIGINAL'; do
    d=$work/case-$(printf '%s' "$rpath" | od -An -tx1 | tr -d ' \n')
    mkdir -p "$d"
    cc -o "$d/prog" "$work/main.c" "-Wl,-rpath,$rpath"
    readelf -d "$d/prog" | grep -qE 'RUNPATH|RPATH' || fail "the linker wrote no search path for '$rpath'"
    if check_dir "$d" >/dev/null 2>&1; then
      fail "the check passed a program with the search path '$rpath'"
    fi
  done
  d=$work/good
  mkdir -p "$d"
  cc -o "$d/prog" "$work/main.c" '-Wl,-rpath,$ORIGIN/../lib:/usr/lib'
  check_dir "$d" || fail "the check refused the search path '\$ORIGIN/../lib:/usr/lib'"
  echo "runpath check: notices empty and relative entries"
  exit 0
fi

skip=
if [ "${1:-}" = --skip ]; then
  skip=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: runpath_test.sh DIR... | --notices WORK" >&2; exit 2; }
status=0
for dir in "$@"; do
  check_dir "$dir" || status=1
done
[ $status -eq 0 ] || fail "empty or relative RUNPATH entries above"
echo "runpath: no empty or relative entries"
