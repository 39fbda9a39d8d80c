#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the default preset with the benchmarks, runs every case with
# repetitions, and prints each ratio against its target, then the deepest
# stack of each exported call. The full console output and the JSON are kept
# in build/default/bench/.
#   VALDRIN_BENCH_REPETITIONS  repetitions of each case (default 10)
#   VALDRIN_BENCH_MIN_TIME     seconds per case and repetition (default 0.5)
# Further arguments go to valdrin_bench, e.g. --benchmark_filter=pair.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh unit
cmake --preset default -DVALDRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset default --target valdrin_bench valdrin_cli valdrin_stack_usage >/dev/null
dir=build/default/bench
echo "running valdrin_bench (a few minutes); output in $dir/results.txt" >&2
"$dir/valdrin_bench" \
  --benchmark_repetitions="${VALDRIN_BENCH_REPETITIONS:-10}" \
  --benchmark_min_time="${VALDRIN_BENCH_MIN_TIME:-0.5}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_out="$dir/results.json" --benchmark_out_format=json \
  "$@" >"$dir/results.txt" 2>&1
python3 bench/report.py "$dir/results.json"
echo
python3 bench/stack_report.py "$dir/CMakeFiles/valdrin_stack_usage.dir" --limit 2048 --indirect read_utc_clock --indirect read_one_pass --indirect pick_and_read
