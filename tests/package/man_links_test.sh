#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# man_links_test.sh PREFIX EXPORTS: in the install tree PREFIX, every call
# of the export list EXPORTS has a manual page name: man finds it on the
# tree's manual path and shows valdrin(3) for it; man -l shows the same page
# from the file itself.
set -euo pipefail
prefix=$1 exports=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v man >/dev/null || { echo "man is not installed: the page names are not checked"; exit 0; }
mandir=$prefix/share/man
[ -f "$mandir/man3/valdrin.3.gz" ] || fail "$mandir/man3/valdrin.3.gz is missing"
want=$(MANWIDTH=80 man -l "$mandir/man3/valdrin.3.gz" 2>/dev/null)
calls=$(grep -E '^(valdrin|cl)_[a-z0-9_]+$' "$exports")
[ -n "$calls" ] || fail "$exports names no call"
count=0
for call in $calls; do
  page=$(MANPATH=$mandir man -w "$call" 2>/dev/null) || fail "man finds no page for $call in $mandir"
  # man -w names the page the link leads to.
  [ -f "$mandir/man3/$call.3.gz" ] || fail "$mandir/man3/$call.3.gz is missing"
  [ "$page" = "$mandir/man3/valdrin.3.gz" ] || fail "man finds $page for $call, not valdrin(3)"
  shown=$(cd "$mandir" && MANWIDTH=80 MANPATH=$mandir man "$call" 2>/dev/null) || fail "man $call fails"
  [ "$shown" = "$want" ] || fail "man $call does not show valdrin(3)"
  shown=$(cd "$mandir" && MANWIDTH=80 man -l "man3/$call.3.gz" 2>/dev/null) || fail "man -l $call.3.gz fails"
  [ "$shown" = "$want" ] || fail "man -l $call.3.gz does not show valdrin(3)"
  count=$((count + 1))
done
echo "man page names: $count calls, each shows valdrin(3)"
