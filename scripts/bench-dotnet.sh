#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The .NET binding under Mono against the native library, in one run over
# the same inputs: Codes.Decrypt(string) per call, each the median of its
# repetitions, and its ratio to the native valdrin_decrypt (target: at most
# 3); a bare P/Invoke of valdrin_decrypt on bytes made beforehand beside it,
# with no target, which shows what the call across costs without the
# strings. The native benchmark writes the IDs and codes it measures; the
# .NET one reads them. The output stays in build/default/bindings/dotnet/bench/.
#   VALDRIN_BENCH_REPETITIONS  repetitions of each case (default 7)
#   --smoke                    one short repetition, to show the benchmark
#                              runs and agrees with the native results; the
#                              figures are printed but the target not held
set -euo pipefail
cd "$(dirname "$0")/.."
smoke=false
[ "${1:-}" = --smoke ] && smoke=true
reps=${VALDRIN_BENCH_REPETITIONS:-7}
native_time=0.2 block=0.2
if $smoke; then
  reps=1 native_time=0.01 block=0.01
fi
command -v mono >/dev/null || { echo "bench-dotnet.sh: mono is missing; scripts/setup.sh test installs it (as root)" >&2; exit 1; }
cmake --preset default -DVALDRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset default --target valdrin_bench valdrin_dotnet_programs >/dev/null
dir=build/default/bindings/dotnet/bench
mkdir -p "$dir"
build/default/bench/valdrin_bench --valdrin_write_inputs="$dir/inputs.txt" \
  --benchmark_filter='^decrypt/library$' \
  --benchmark_repetitions="$reps" --benchmark_min_time="$native_time" --benchmark_report_aggregates_only=true \
  --benchmark_out="$dir/native.json" --benchmark_out_format=json >"$dir/native.txt" 2>&1 ||
  { cat "$dir/native.txt" >&2; exit 1; }
LD_LIBRARY_PATH=$PWD/build/default mono build/default/bindings/dotnet/Valdrin.Bench.exe "$dir/inputs.txt" "$reps" \
  "$block" >"$dir/dotnet.json"
python3 - "$dir/native.json" "$dir/dotnet.json" "$smoke" <<'PY'
import json, sys
benchmarks = json.load(open(sys.argv[1]))["benchmarks"]
# With one repetition Google Benchmark gives no aggregates: the run is the median.
native = [b["real_time"] for b in benchmarks
          if b["run_name"] == "decrypt/library" and b.get("aggregate_name", "median") == "median"
          and b.get("time_unit") == "ns"][0]
dotnet = json.load(open(sys.argv[2]))
smoke = sys.argv[3] == "true"
target = 3
print(f"{dotnet['inputs']} codes, {dotnet['repetitions']} repetitions, Mono")
print(f"{'case':<28}{'native ns':>11}{'.NET ns':>10}{'ratio':>8}  target")
ok = True
for case, held_to in (("dotnet/decrypt", target), ("pinvoke/decrypt", None)):
    ns = dotnet[case]["ns"]
    line = f"{case:<28}{native:>11.1f}{ns:>10.1f}{ns / native:>8.2f}"
    if held_to is not None:
        held = ns / native <= held_to
        ok &= held
        line += f"  <= {held_to} " + ("ok" if held else "OVER")
    else:
        line += "  -"
    print(line)
if smoke:
    print("smoke run: one short repetition, the target not held")
    sys.exit(0)
sys.exit(0 if ok else 1)
PY
