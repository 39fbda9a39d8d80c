#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check_exports.sh LIBRARY LIST [--drop SYMBOL | --add SYMBOL]
# Compares the dynamic symbols LIBRARY defines with the committed LIST. The
# --drop and --add forms alter the list first, to show that the check fails.
set -euo pipefail
lib=$1 list=$2
expected=$(grep -v '^#' "$list" | sort)
case "${3:-}" in
  --drop) expected=$(grep -vx "$4" <<<"$expected") ;;
  --add) expected=$(printf '%s\n%s\n' "$expected" "$4" | sort) ;;
esac
actual=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort)
if ! diff <(echo "$expected") <(echo "$actual"); then
  echo "exported symbols of $lib differ from $list (< expected, > actual)" >&2
  exit 1
fi
