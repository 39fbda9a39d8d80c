#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# man_test.sh render PAGE...     each page renders with no warning
# man_test.sh help PAGE TOOL     PAGE names every command, option and exit status of
#                                TOOL --help, and holds every sentence of its prose
# man_test.sh help-notices PAGE TOOL   the help check fails for PAGE less --json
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
help)
  page=$1 tool=$2
  help=$("$tool" --help)
  # Roff source with its hyphen escapes removed, as the reader sees it.
  source=$(sed 's/\\-/-/g; s/\\(aq/'"'"'/g' "$page")
  missing=()
  # shellcheck disable=SC2013 # options, commands and statuses are single words
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -q -- "$option" <<<"$source" || missing+=("$option")
  done
  # shellcheck disable=SC2013
  for command in $(sed -n 's/^ *valdrin \([a-z][a-z]*\) .*/\1/p' <<<"$help" | sort -u); do
    grep -q "valdrin $command\|^\.B $command$" <<<"$source" || missing+=("$command")
  done
  # shellcheck disable=SC2013
  for status in $(sed -n '/^EXIT STATUS/,/^[A-Z]/s/^ *\([0-9]\)  .*/\1/p' <<<"$help"); do
    grep -q "^\.B $status$" <<<"$source" || missing+=("exit status $status")
  done
  [ ${#missing[@]} -eq 0 ] || fail "$page does not mention: ${missing[*]} (from $tool --help)"
  # And the prose of the help, sentence by sentence.
  helpfile=$(mktemp)
  trap 'rm -f "$helpfile"' EXIT
  printf '%s\n' "$help" >"$helpfile"
  python3 "$(dirname "$0")/help_sentences.py" "$page" "$helpfile" || fail "$page has drifted from $tool --help"
  ;;
help-notices)
  # The help check must fail for a page that lost an option.
  page=$1 tool=$2
  stripped=$(mktemp)
  trap 'rm -f "$stripped"' EXIT
  sed 's/\\-\\-json/(gone)/g' "$page" >"$stripped"
  if "$0" help "$stripped" "$tool" 2>/dev/null; then fail "the help check missed a page without --json"; fi
  ;;
*)
  fail "unknown mode '$mode'"
  ;;
esac
echo "man $mode: ok"
