#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# man_links_test.sh PREFIX EXPORTS: in the install tree PREFIX, every call
# of the export list EXPORTS has a manual page of its own: man finds it on
# the tree's manual path, its NAME line is the call's own (what whatis
# prints: no two calls share one), and it opens at the call's prototype and
# entry, pointing to valdrin(3) for the rest.
set -euo pipefail
prefix=$1 exports=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "man is not installed: the calls' pages are not checked"; exit 0; }
mandir=$prefix/share/man
[ -f "$mandir/man3/valdrin.3.gz" ] || fail "$mandir/man3/valdrin.3.gz is missing"
calls=$(grep -E '^(valdrin|cl)_[a-z0-9_]+$' "$exports")
[ -n "$calls" ] || fail "$exports names no call"
count=0
declare -A seen=()
for call in $calls; do
  page=$(MANPATH=$mandir man -w "$call" 2>/dev/null) || fail "man finds no page for $call in $mandir"
  [ "$page" = "$mandir/man3/$call.3.gz" ] || fail "man finds $page for $call, not its own page"
  shown=$(cd "$mandir" && MANWIDTH=80 MANPATH=$mandir man "$call" 2>/dev/null) || fail "man $call fails"
  # The NAME line: the call, then its own words.
  name=$(printf '%s\n' "$shown" | sed -n '/^NAME$/{n;p;q}' | sed 's/^ *//; s/  */ /g')
  [[ $name == "$call - "* ]] || fail "man $call names '$name'"
  [ -z "${seen[$name]:-}" ] || fail "$call and ${seen[$name]} share the NAME line '$name'"
  seen[$name]=$call
  if command -v lexgrog >/dev/null; then
    lexgrog "$page" | grep -qF "\"$call - " || fail "whatis would not read $call's own line: $(lexgrog "$page")"
  fi
  # Its prototype first, then its entry, then valdrin(3).
  printf '%s\n' "$shown" | sed -n '/^SYNOPSIS$/,/^DESCRIPTION$/p' | grep -qE "[ *]$call\(" ||
    fail "man $call has no prototype of $call"
  printf '%s\n' "$shown" | sed -n '/^DESCRIPTION$/{n;p;q}' | grep -qE "^ +$call\(\)" ||
    fail "man $call does not open its DESCRIPTION at $call()"
  printf '%s\n' "$shown" | grep -q 'valdrin(3)' || fail "man $call does not point to valdrin(3)"
  count=$((count + 1))
done
echo "man pages of the calls: $count, each with its own NAME line and entry"
