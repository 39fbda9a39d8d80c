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
# Standard error keeps its CR LF line ends.
run() { "$wine_run" --text "$build" "$host" "$1" 2>&1 | tr -d "\r"; }

out=$(run thread-ending-late)
rc=$?
if [ $rc -ne 0 ] || ! grep -q "^the late thread ended$" <<<"$out"; then
  echo "ends_alone.sh: a thread ending after the tests: status $rc, not 0 after its line:" >&2
  printf '%s\n' "$out" >&2
  status=1
fi

out=$(run thread-left-running)
rc=$?
if [ $rc -ne 1 ] || ! grep -q "^run_alone: 1 thread(s) still running 30 s after the tests ended: [0-9]*$" <<<"$out"; then
  echo "ends_alone.sh: a thread left running: status $rc, not 1 with the thread named:" >&2
  printf '%s\n' "$out" >&2
  status=1
fi
[ $status -ne 0 ] || echo "ends_alone.sh: both cases end as they should"
exit $status
