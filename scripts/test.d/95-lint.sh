# SPDX-License-Identifier: MIT
# The habits, checked; the last stage, so that a finding never hides a
# failing test. Every list comes from git ls-files (scripts/ls-files.sh, which
# lists a tree without git too), so new files are checked
# as soon as they are tracked:
#   - the licence line in every source, script and build file (scripts/spdx.sh)
#   - clang-format --dry-run -Werror over every C and C++ file
#   - clang-tidy (.clang-tidy) over the library's and the tools' sources that
#     the default build compiles
#   - shellcheck over every shell script, flake8 over every Python file
#   - mypy --strict over the Python package and the uses of its types that a
#     type checker must accept (bindings/python/tests/typing_check.py)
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

mapfile -d '' cxx < <(scripts/ls-files.sh -z '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hpp')
step "clang-format (${#cxx[@]} files)" clang-format-14 --dry-run -Werror --style=file "${cxx[@]}"

# clang-tidy reads the default build's compile commands.
need_preset default
db=build/default
mkdir -p "$db/lint"
mapfile -t tidy < <(python3 - "$db/compile_commands.json" <<'PY'
import json, os, subprocess, sys
built = {os.path.realpath(e["file"]) for e in json.load(open(sys.argv[1]))}
tracked = subprocess.run(["scripts/ls-files.sh"], capture_output=True, text=True, check=True).stdout.split()
for f in (f for f in tracked if f.split("/")[0] in ("cipher", "advice", "boundary", "trace", "tools")):
    if f.endswith((".c", ".cpp")) and os.path.realpath(f) in built:
        print(f)
PY
)
# shellcheck disable=SC2317 # run through step
tidy_check() {
  printf '%s\0' "${tidy[@]}" |
    xargs -0 -n 1 -P "$jobs" clang-tidy-14 -p "$db" --quiet >"$db/lint/clang-tidy.log" 2>&1 || {
      grep -E 'warning:|error:' "$db/lint/clang-tidy.log" >&2
      return 1
    }
}
step "clang-tidy (${#tidy[@]} files)" tidy_check

mapfile -t shell < <(scripts/ls-files.sh | while IFS= read -r f; do
  case $f in
    fuzz/corpus/* | fuzz/rejects/*) ;;
    *.sh | *.bash) echo "$f" ;;
    *) [ -f "$f" ] && head -n 1 "$f" | grep -qE '^#!.*[/ ](ba)?sh$' && echo "$f" ;;
  esac
done)
step "shellcheck (${#shell[@]} files)" shellcheck "${shell[@]}"

mapfile -d '' python < <(scripts/ls-files.sh -z '*.py')
step "flake8 (${#python[@]} files)" flake8 "${python[@]}"
# Debian's mypy, which runs under Debian's python3; its cache in the build tree.
# shellcheck disable=SC2317 # run through step
mypy_check() {
  local cache=$PWD/$db/lint/mypy
  (cd bindings/python && /usr/bin/python3 -m mypy --strict --no-error-summary --cache-dir "$cache" \
    valdrin tests/typing_check.py)
}
step "mypy (the Python package's types)" mypy_check

exit $status
