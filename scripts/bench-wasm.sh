#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The WebAssembly modules under Node against the native library, in one run
# over the same inputs: decrypt and one verified attempt (valdrin_encrypt_at
# at the fixed reading), each the median of its repetitions, and their
# ratios to the native calls: valdrin-simd.wasm, the build the npm package
# runs where the engine has SIMD, called straight (target: at most 1.5) and
# through the package's calls, strings in and out (target: at most 4 for
# decrypt, 3 for an attempt), and decryptMany over batches of 1,000 and
# 10,000 codes, the time a code (target: at most 1.5); the portable
# valdrin.wasm beside them, with no target; then the package's readLine (a
# bare code, a quoted one) and readLines per line, with no target. The
# native benchmark
# writes the IDs and codes it measures; the WebAssembly one reads them. The
# output stays in build/wasm/bench/.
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
  reps=1 native_time=0.01 block=0.005
fi
cmake --preset default -DVALDRIN_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset default --target valdrin_bench >/dev/null
cmake --preset wasm >/dev/null
cmake --build --preset wasm --target valdrin_js >/dev/null
dir=build/wasm/bench
mkdir -p "$dir"
build/default/bench/valdrin_bench --valdrin_write_inputs="$dir/inputs.txt" \
  --benchmark_filter='^(decrypt|attempt)/library$' \
  --benchmark_repetitions="$reps" --benchmark_min_time="$native_time" --benchmark_report_aggregates_only=true \
  --benchmark_out="$dir/native.json" --benchmark_out_format=json >"$dir/native.txt" 2>&1 ||
  { cat "$dir/native.txt" >&2; exit 1; }
for build in simd portable; do
  module=build/wasm/valdrin-$build.wasm
  [ $build = simd ] || module=build/wasm/valdrin.wasm
  VALDRIN_WASM=$build node bench/wasm_bench.mjs "$module" build/wasm/bindings/js/package "$dir/inputs.txt" "$reps" "$block" \
    >"$dir/wasm-$build.json"
done
python3 - "$dir/native.json" "$dir/wasm-simd.json" "$dir/wasm-portable.json" "$smoke" <<'PY'
import json, sys
benchmarks = json.load(open(sys.argv[1]))["benchmarks"]
# With one repetition Google Benchmark gives no aggregates: the run is the median.
native = {b["run_name"]: b["real_time"] for b in benchmarks
          if b.get("aggregate_name", "median") == "median" and b.get("time_unit") == "ns"}
builds = {"simd": json.load(open(sys.argv[2])), "portable": json.load(open(sys.argv[3]))}
smoke = sys.argv[4] == "true"
# The targets hold for the build engines with SIMD run; the portable one is shown.
targets = {"wasm/decrypt": 1.5, "js/decrypt": 4, "wasm/attempt": 1.5, "js/attempt": 3,
           "js/decrypt_many_1000": 1.5, "js/decrypt_many_10000": 1.5}
print(f"{'case':<28}{'native ns':>11}{'wasm ns':>10}{'ratio':>8}  target")
ok = True
for build, wasm in builds.items():
    for kind, case in (("wasm/decrypt", "decrypt/library"), ("js/decrypt", "decrypt/library"),
                       ("js/decrypt_many_1000", "decrypt/library"), ("js/decrypt_many_10000", "decrypt/library"),
                       ("wasm/attempt", "attempt/library"), ("js/attempt", "attempt/library")):
        n = native[case]
        w = wasm[kind]["ns"]
        line = f"{build + ' ' + kind:<28}{n:>11.1f}{w:>10.1f}{w / n:>8.2f}"
        if build == "simd":
            held = w / n <= targets[kind]
            ok &= held
            line += f"  <= {targets[kind]} " + ("ok" if held else "OVER")
        print(line)
# What the package's decrypt does beside the module's call, alone: no target.
n = native["decrypt/library"]
w = builds["simd"]["js/copies"]["ns"]
print(f"{'copies alone (js)':<28}{n:>11.1f}{w:>10.1f}{w / n:>8.2f}  -")
# The reading of pasted lines through the package, against the native
# decrypt of the same codes: no target.
for build, wasm in builds.items():
    for case in ("js/readLine", "js/readLine/quoted", "js/readLines"):
        w = wasm[case]["ns"]
        print(f"{build + ' ' + case:<28}{n:>11.1f}{w:>10.1f}{w / n:>8.2f}  -")
if smoke:
    print("smoke run: one short repetition, the target not held")
    sys.exit(0)
sys.exit(0 if ok else 1)
PY
