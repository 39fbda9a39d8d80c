# SPDX-License-Identifier: MIT
# valgrind's memcheck over a batch of the command-line tool (encrypt, decrypt
# and inspect over a few hundred lines, decrypt over the committed rejects)
# and over the corpus replay programs, the out-of-contract table and the
# clock fault tests, in the default build: no memory error and no leak.
# VALDRIN_VALGRIND_DIR=build/x runs it over another, already built, tree.
source "$(dirname "$0")/common.bash"

b=${VALDRIN_VALGRIND_DIR:-}
if [ -z "$b" ]; then
  need_preset default
  b=build/default
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 99 is memcheck's: an error or a leak. The programs' own statuses are lower.
# shellcheck disable=SC2054 # valgrind's own comma-separated lists
vg=(valgrind --quiet --error-exitcode=99 --leak-check=full
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible)

memcheck() {
  local what=$1
  shift
  local rc=0
  "${vg[@]}" "$@" || rc=$?
  if [ "$rc" -eq 99 ]; then
    echo "60-valgrind: memcheck found errors in: $what" >&2
    exit 1
  fi
  return "$rc"
}

# 400 texts of 0 to 73 bytes, printable ASCII and bytes 128 to 255, fixed seed.
python3 - "$work/texts" <<'PY'
import random, sys
rng = random.Random(20240517)
alphabet = [c for c in range(0x20, 0x7f)] + list(range(0x80, 0x100))
lines = [b"", b"x" * 73, b"PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00", bytes([0x80, 0xff, 0xe9])]
while len(lines) < 400:
    n = rng.randint(0, 73)
    lines.append(bytes(rng.choice(alphabet) for _ in range(n)).strip(b" "))
with open(sys.argv[1], "wb") as f:
    f.write(b"".join(l + b"\n" for l in lines))
PY

memcheck "valdrin encrypt" "$b/valdrin" encrypt <"$work/texts" >"$work/codes"
memcheck "valdrin decrypt" "$b/valdrin" decrypt <"$work/codes" >"$work/back"
cmp "$work/texts" "$work/back" || { echo "60-valgrind: decrypt did not give the texts back" >&2; exit 1; }
memcheck "valdrin inspect" "$b/valdrin" inspect <"$work/codes" >/dev/null
memcheck "valdrin inspect --json" "$b/valdrin" inspect --json <"$work/codes" >/dev/null
memcheck "valdrin encrypt --json" "$b/valdrin" encrypt --json <"$work/texts" >/dev/null
memcheck "valdrin decrypt --json" "$b/valdrin" decrypt --json <"$work/codes" >/dev/null

# Every committed reject that fits on a line: decrypt refuses them, cleanly.
for f in fuzz/rejects/*/*; do
  if [ "$(wc -l <"$f")" -eq 0 ]; then
    cat "$f"
    echo
  fi
done >"$work/rejects"
rc=0
memcheck "valdrin decrypt (rejects)" "$b/valdrin" decrypt <"$work/rejects" >/dev/null 2>"$work/rejects.err" || rc=$?
if [ "$rc" -eq 0 ]; then
  echo "60-valgrind: valdrin decrypt accepted every reject" >&2
  exit 1
fi
rc=0
memcheck "valdrin decrypt --json (rejects)" "$b/valdrin" decrypt --json <"$work/rejects" >/dev/null || rc=$?
[ "$rc" -eq 1 ] || { echo "60-valgrind: valdrin decrypt --json gave status $rc for the rejects" >&2; exit 1; }

memcheck "decode_replay" "$b/fuzz/decode_replay" fuzz/corpus/decode fuzz/rejects >/dev/null
memcheck "round_trip_replay" "$b/fuzz/round_trip_replay" fuzz/corpus/round_trip >/dev/null
memcheck "codec_replay" "$b/fuzz/codec_replay" fuzz/corpus/codec >/dev/null
memcheck "check_rejects" "$b/fuzz/check_rejects" fuzz/rejects >/dev/null
memcheck "contract_tests" "$b/tests/hardening/contract_tests" --gtest_brief=1 >/dev/null
memcheck "clock_fault_tests" "$b/tests/hardening/clock_fault_tests" --gtest_brief=1 >/dev/null
echo "memcheck: no errors, no leaks ($(wc -l <"$work/texts") texts, $(wc -l <"$work/rejects") rejects)"
