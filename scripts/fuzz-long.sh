#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A long fuzzing run: each libFuzzer target of the fuzz preset for SECONDS
# (default 3600), at most VALDRIN_FUZZ_JOBS (default 2) at a time.
#
#   scripts/fuzz-long.sh [SECONDS] [TARGET...]     targets: decode round_trip codec advice time_text
#
# The committed corpus seeds each target and is never written; new inputs,
# crash reproducers and logs go to build/fuzz/long/<UTC time>/<target>/.
# The binaries are copied there first, so a rebuild during the run changes
# nothing. Prints the executions per target and exits non-zero when any
# target found a crash, a leak or a timeout. To keep what a run found:
#   build/fuzz/fuzz/<target>_fuzzer -merge=1 fuzz/corpus/<target> build/fuzz/long/<run>/<target>/corpus
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-3600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decode round_trip codec advice time_text)
jobs=${VALDRIN_FUZZ_JOBS:-2}
case "$seconds" in
  ''|*[!0-9]*) echo "fuzz-long: SECONDS must be a whole number, not '$seconds'" >&2; exit 2 ;;
esac

# Longest input per target: a code string needs at most 261 symbols to show
# every length case; a reading and a text, 15 + 80 bytes; a time text, 40
# (the reader looks at 31 bytes at most); the codec's arguments, 400.
max_len() {
  case "$1" in
    decode | advice) echo 300 ;;
    round_trip) echo 100 ;;
    time_text) echo 40 ;;
    codec) echo 400 ;;
    *) echo "fuzz-long: no length limit for '$1'" >&2; exit 2 ;;
  esac
}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

run=build/fuzz/long/$(date -u +%Y%m%dT%H%M%SZ)
mkdir -p "$run/bin"
cp -L build/fuzz/libvaldrin.so.1 "$run/bin/"
for t in "${targets[@]}"; do
  [ -x "build/fuzz/fuzz/${t}_fuzzer" ] || { echo "fuzz-long: no target '$t'" >&2; exit 2; }
  max_len "$t" >/dev/null
  cp "build/fuzz/fuzz/${t}_fuzzer" "$run/bin/"
done

export LD_LIBRARY_PATH="$PWD/$run/bin"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "fuzz-long: ${targets[*]}, $seconds s each, $jobs at a time, in $run"
running=0
for t in "${targets[@]}"; do
  mkdir -p "$run/$t/corpus"
  seeds=(fuzz/corpus/"$t")
  # advice reads the decode target's codes and near-codes.
  [ "$t" = advice ] && seeds=(fuzz/corpus/decode)
  if [ "$t" = decode ] || [ "$t" = advice ]; then
    seeds+=(fuzz/rejects)
  fi
  (
    "$run/bin/${t}_fuzzer" -max_total_time="$seconds" -max_len="$(max_len "$t")" \
      -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$run/$t/" \
      "$run/$t/corpus" "${seeds[@]}" >"$run/$t/log" 2>&1 || true
  ) &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
total=0
printf '%-12s %14s %10s %8s %8s\n' target executions exec/s found corpus
for t in "${targets[@]}"; do
  log="$run/$t/log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  found=$(find "$run/$t" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  added=$(find "$run/$t/corpus" -type f | wc -l)
  printf '%-12s %14s %10s %8s %8s\n' "$t" "${execs:-?}" "${rate:-?}" "$found" "$added"
  total=$((total + ${execs:-0}))
  if [ "$found" -ne 0 ] || [ -z "$execs" ]; then
    status=1
    echo "fuzz-long: $t: see $log" >&2
  fi
done
echo "total executions: $total"
exit $status
