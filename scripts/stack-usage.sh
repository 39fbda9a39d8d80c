#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The deepest stack of each exported call, from GCC's call graphs with frame
# sizes (-fcallgraph-info=su) of the library's sources as the default preset
# compiles them; fails when a call may use more than 2 KiB.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -DVALDRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset default --target valdrin_stack_usage >/dev/null
python3 bench/stack_report.py build/default/bench/CMakeFiles/valdrin_stack_usage.dir --limit 2048 --indirect read_utc_clock --indirect read_one_pass --indirect pick_and_read
