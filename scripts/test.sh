#!/usr/bin/env bash
# Runs every test: each stage in scripts/test.d, in order, stopping at the
# first that fails. VALDRIN_STAGES="10 20" runs only the stages named.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for stage in scripts/test.d/*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "${VALDRIN_STAGES:-}" ] && [[ " $VALDRIN_STAGES " != *" ${name%%-*} "* ]]; then
    continue
  fi
  echo "=== $name"
  bash "$stage"
done
echo "All tests passed."
