#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# same_interface.sh EXPORTS_WIN32 EXPORTS_LINUX
# The DLL and the shared library export the same C calls: the names of the
# two committed export lists agree, the copy assignment aside, which each
# platform names in its own way.
set -euo pipefail
win=$(grep -v '^#' "$1" | awk '$1 != "module" && $1 != 1 {print $2}' | sort)
linux=$(grep -v '^#' "$2" | grep -v '^_Z' | sort)
if ! diff <(echo "$win") <(echo "$linux"); then
  echo "the C calls of $1 and $2 differ (< Windows, > Linux)" >&2
  exit 1
fi
