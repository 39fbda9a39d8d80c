#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# loader_test.sh WINE_RUN BUILD_DIR
# A 64-bit program that wine-run.sh starts, and the program it starts in
# turn, run without address randomization: their Unix processes have
# ADDR_NO_RANDOMIZE, and their heap begins below 0x7ffe0000, where Wine maps
# the shared user data as a process starts. Skipped (77) where setarch -R is
# refused.
set -euo pipefail
wine_run=$1 dir=$2
if ! setarch -R true 2>/dev/null; then
  echo "setarch -R is refused here" >&2
  exit 77
fi
mark=loader-test-$$
# cmd starts ping.exe, which waits about two seconds: both are looked at
# while they run.
VALDRIN_LOADER_TEST=$mark "$wine_run" "$dir" cmd /c 'ping -n 3 127.0.0.1 >nul' &
runner=$!
seen=" "
child=0
status=0
# One grep a look finds the marked processes: a fork for every process on
# a busy machine would wrap the pids around, and wait would lose the runner.
for _ in $(seq 1 100); do
  sleep 0.1
  marked=$(grep -lxzs "VALDRIN_LOADER_TEST=$mark" /proc/[0-9]*/environ) || true
  for environ in $marked; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [[ $seen == *" $pid "* ]] && continue
    [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == */wine64 ]] || continue
    personality=$(cat "/proc/$pid/personality" 2>/dev/null) || continue
    start_brk=$(cut -d' ' -f47 "/proc/$pid/stat" 2>/dev/null) || continue
    seen+="$pid "
    command=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | cut -c1-60)
    [[ ${command,,} != *ping* || ${command,,} == *cmd* ]] || child=1
    echo "process $pid ($command): personality $personality, heap from $(printf '%#x' "$start_brk")"
    if (((0x$personality & 0x0040000) == 0 || start_brk >= 0x7ffe0000)); then
      echo "FAIL: process $pid runs with address randomization" >&2
      status=1
    fi
  done
  [ $child = 0 ] || break
done
wait "$runner" || { echo "FAIL: cmd under wine-run.sh failed" >&2; exit 1; }
if [ $child = 0 ]; then
  echo "FAIL: did not see ping.exe, the program's child, run" >&2
  exit 1
fi
exit $status
