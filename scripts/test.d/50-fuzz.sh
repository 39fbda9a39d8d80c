# The fuzz preset (clang, AddressSanitizer, UndefinedBehaviorSanitizer): the
# corpus replays and the rejects, then a short bounded libFuzzer run of each
# target. VALDRIN_FUZZ_SECONDS is the time per target (default 60).
set -euo pipefail
seconds=${VALDRIN_FUZZ_SECONDS:-60}
cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
scripts/fuzz-long.sh "$seconds"
