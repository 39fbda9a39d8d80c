# SPDX-License-Identifier: MIT
# The fuzz preset (clang, AddressSanitizer, UndefinedBehaviorSanitizer): the
# corpus replays and the rejects, then a short libFuzzer run of each target
# with a fixed seed and a fixed number of runs, so that a run finds the same
# inputs every time and a chance finding cannot fail an unrelated change.
# libFuzzer's entropic schedule and its reduction of inputs depend on timing;
# without them a run is the same from one machine to the next (the digest
# printed at the end shows it).
# Long searches: scripts/fuzz-long.sh. VALDRIN_FUZZ_RUNS sets the runs per
# target (default 20000), VALDRIN_FUZZ_SEED the seed (default 1).
source "$(dirname "$0")/common.bash"
runs=${VALDRIN_FUZZ_RUNS:-20000}
seed=${VALDRIN_FUZZ_SEED:-1}
need_preset fuzz
ctest --preset fuzz -j "$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
pids=()
for t in decode:300 round_trip:100 codec:400 advice:300 time_text:40; do
  name=${t%%:*} max_len=${t#*:}
  seeds=(fuzz/corpus/"$name")
  # advice reads the decode target's codes and near-codes.
  [ "$name" = advice ] && seeds=(fuzz/corpus/decode)
  if [ "$name" = decode ] || [ "$name" = advice ]; then
    seeds+=(fuzz/rejects)
  fi
  mkdir -p "$work/$name/new"
  # New inputs go to the scratch folder given first; the committed corpus is
  # only read.
  build/fuzz/fuzz/"${name}"_fuzzer -seed="$seed" -runs="$runs" -max_len="$max_len" -entropic=0 -reduce_inputs=0 \
    -artifact_prefix="$work/$name/" "$work/$name/new" "${seeds[@]}" >"$work/$name/log" 2>&1 &
  pids+=("$!:$name")
done
status=0
for p in "${pids[@]}"; do
  if ! wait "${p%%:*}"; then
    status=1
    echo "50-fuzz: ${p#*:} failed (seed $seed, $runs runs):" >&2
    tail -40 "$work/${p#*:}/log" >&2
  fi
done
[ $status -eq 0 ] || exit 1
for t in decode round_trip codec advice time_text; do
  n=$(find "$work/$t/new" -type f | wc -l)
  digest=$(cd "$work/$t/new" && find . -type f -printf '%f\n' | sort | sha256sum | cut -c1-12)
  echo "$t: $n new inputs in $runs runs (seed $seed), digest $digest"
done
