# SPDX-License-Identifier: MIT
# The README as a new user follows it: a fresh clone of the committed tree,
# and in its root every shell block the README marks runnable, in order (the
# demo, the tool's examples, installing to a prefix and building the example
# hosts against it, the Debian packages, the Python binding in a venv). The
# README's test command is the one line not run: it is what runs this stage.
source "$(dirname "$0")/common.bash"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "97-readme: the working tree has uncommitted changes; this stage runs the committed tree"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q --no-local "$PWD" "$work/valdrin"
mkdir "$work/home"
# A home of its own, so that what the README installs for a user lands there.
(cd "$work/valdrin" && HOME="$work/home" VALDRIN_JOBS="$jobs" VALDRIN_README_SKIP=scripts/test.sh \
  python3 tests/readme/run_readme.py README.md)
