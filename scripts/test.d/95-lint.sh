# SPDX-License-Identifier: MIT
# The habits, checked; the last stage, so that a finding never hides a
# failing test. Every list comes from git ls-files, so new files are checked
# as soon as they are tracked:
#   - the licence line in every source, script and build file (scripts/spdx.sh)
#   - clang-format --dry-run -Werror over every C and C++ file
#   - clang-tidy (.clang-tidy) over the library's and the tools' sources that
#     the default build compiles
#   - shellcheck over every shell script, flake8 over every Python file
# scripts/format.sh fixes the first two.
source "$(dirname "$0")/common.bash"
status=0
step() {
  local name=$1
  shift
  if "$@"; then
    echo "lint: $name: clean"
  else
    echo "lint: $name: FAILED" >&2
    status=1
  fi
}

step "licence lines" scripts/spdx.sh --check

mapfile -d '' cxx < <(git ls-files -z '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hpp')
step "clang-format (${#cxx[@]} files)" clang-format-14 --dry-run -Werror --style=file "${cxx[@]}"

# clang-tidy reads the default build's compile commands, less those of the
# stack report's second compile of the library (GCC-only flags).
need_preset default
db=build/default/lint
mkdir -p "$db"
python3 - build/default/compile_commands.json "$db/compile_commands.json" <<'PY'
import json, sys
entries = json.load(open(sys.argv[1]))
json.dump([e for e in entries if "-fcallgraph-info" not in e.get("command", "")], open(sys.argv[2], "w"))
PY
mapfile -t tidy < <(python3 - "$db/compile_commands.json" <<'PY'
import json, os, subprocess, sys
built = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
tracked = subprocess.run(["git", "ls-files", "cipher", "advice", "boundary", "trace", "tools"],
                         capture_output=True, text=True, check=True).stdout.split()
for f in tracked:
    if f.endswith((".c", ".cpp")) and os.path.realpath(f) in built:
        print(f)
PY
)
# shellcheck disable=SC2317 # run through step
tidy_check() {
  printf '%s\0' "${tidy[@]}" |
    xargs -0 -n 1 -P "$jobs" clang-tidy-14 -p "$db" --quiet >"$db/clang-tidy.log" 2>&1 || {
      grep -E 'warning:|error:' "$db/clang-tidy.log" >&2
      return 1
    }
}
step "clang-tidy (${#tidy[@]} files)" tidy_check

mapfile -t shell < <(git ls-files | while IFS= read -r f; do
  case $f in
    fuzz/corpus/* | fuzz/rejects/*) ;;
    *.sh | *.bash) echo "$f" ;;
    *) [ -f "$f" ] && head -n 1 "$f" | grep -qE '^#!.*[/ ](ba)?sh$' && echo "$f" ;;
  esac
done)
step "shellcheck (${#shell[@]} files)" shellcheck "${shell[@]}"

mapfile -d '' python < <(git ls-files -z '*.py')
step "flake8 (${#python[@]} files)" flake8 "${python[@]}"

exit $status
