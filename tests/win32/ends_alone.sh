#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ends_alone.sh WINE_RUN BUILD_DIR HOST_TEST
# The Windows test programs end with one thread (run_alone.cpp): the host
# test waits for a thread that ends a second after the tests and then ends
# with status 0, and ends with status 1, naming the thread, when one never
# ends.
set -uo pipefail
wine_run=$1 build=$2 host=$3
status=0

# expect MODE STATUS LINE: the host run in MODE ends with STATUS and prints a
# line that matches LINE (standard error keeps its CR LF line ends).
expect() {
  local out rc
  out=$("$wine_run" --text "$build" "$host" "$1" 2>&1 | tr -d "\r")
  rc=$?
  if [ $rc -ne "$2" ] || ! grep -q "$3" <<<"$out"; then
    echo "ends_alone.sh: $1: status $rc, not $2 with a line like '$3':" >&2
    printf '%s\n' "$out" >&2
    status=1
  fi
}

expect thread-ending-late 0 "^the late thread ended$"
expect thread-left-running 1 "^run_alone: 1 thread(s) still running 30 s after the tests ended: [0-9]*$"
[ $status -ne 0 ] || echo "ends_alone.sh: both cases end as they should"
exit $status
