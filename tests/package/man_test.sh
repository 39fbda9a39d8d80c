#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# man_test.sh render PAGE...     each page renders with no warning
set -euo pipefail
mode=$1; shift
fail() { echo "FAIL: $*" >&2; exit 1; }

case $mode in
render)
  for page in "$@"; do
    # -ww: every warning; -z: no output, only the diagnostics. groff writes
    # warnings to standard error and still exits 0, so the text is checked.
    warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page: $warnings"
    if command -v man >/dev/null; then
      warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "$page (man): $warnings"
    fi
    text=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
    if ! grep -q '^NAME' <<<"$text" || ! grep -q '^SYNOPSIS' <<<"$text"; then
      fail "$page lacks NAME or SYNOPSIS"
    fi
  done
  ;;
*)
  fail "unknown mode '$mode'"
  ;;
esac
echo "man $mode: ok"
