#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every test: each stage in scripts/test.d, in the order of their
# numbers, stopping at the first that fails. VALDRIN_STAGES="10 20" runs only
# the stages named. Each stage builds the presets it needs (need_preset in
# scripts/test.d/common.bash), once per run: the Windows stage needs the
# default build's library, the valgrind, package and Python stages its tree.
# VALDRIN_JOBS sets the build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
VALDRIN_RUN_DIR=$(mktemp -d)
export VALDRIN_RUN_DIR
trap 'rm -rf "$VALDRIN_RUN_DIR"' EXIT
for stage in scripts/test.d/*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "${VALDRIN_STAGES:-}" ] && [[ " $VALDRIN_STAGES " != *" ${name%%-*} "* ]]; then
    continue
  fi
  echo "=== $name"
  start=$SECONDS
  bash "$stage"
  echo "=== $name: passed in $((SECONDS - start)) s"
done
echo "All tests passed."
