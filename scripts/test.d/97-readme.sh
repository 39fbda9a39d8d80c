# SPDX-License-Identifier: MIT
# The README as a new user follows it: a fresh clone of the committed tree,
# and in its root every shell block the README marks runnable, in order (the
# demo, the tool's examples, installing to a prefix and building the example
# hosts against it, the Debian packages, the Python binding in a venv). The
# README's test command is the one line not run: it is what runs this stage.
source "$(dirname "$0")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "97-readme: the working tree has uncommitted changes; this stage runs the committed tree"
  fi
  git clone -q --no-local "$PWD" "$work/valdrin"
else
  # A source tree without git (a release tarball): the tree as it is, without
  # what builds and installs left in it.
  mkdir "$work/valdrin"
  tar -c --exclude=./build --exclude=node_modules --exclude=__pycache__ . | tar -x -C "$work/valdrin"
fi
mkdir "$work/home"
# A home of its own, so that what the README installs for a user lands there.
(cd "$work/valdrin" && HOME="$work/home" VALDRIN_JOBS="$jobs" VALDRIN_README_SKIP=scripts/test.sh \
  python3 tests/readme/run_readme.py README.md)
