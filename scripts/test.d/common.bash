# SPDX-License-Identifier: MIT
# Sourced by every stage (not a stage itself: test.sh runs the *.sh files).
#
#   need_preset NAME [CMAKE_ARGUMENT...]
#       configures and builds the preset NAME, once per run of test.sh: a
#       later stage that needs the same preset reuses the tree. Each stage
#       names every preset it needs, so a stage run alone (VALDRIN_STAGES=60)
#       builds what it needs itself.
#   $jobs
#       build and test jobs: VALDRIN_JOBS, or every core of the machine.
set -euo pipefail
jobs=${VALDRIN_JOBS:-$(nproc)}

need_preset() {
  local name=$1
  shift
  # test.sh gives the run a directory for the marks of what it has built.
  local stamp=${VALDRIN_RUN_DIR:+$VALDRIN_RUN_DIR/preset-$name}
  if [ -n "$stamp" ] && [ -e "$stamp" ]; then
    echo "preset $name: built earlier in this run"
    return 0
  fi
  cmake --preset "$name" "$@"
  cmake --build --preset "$name" -j "$jobs"
  if [ -n "$stamp" ]; then
    touch "$stamp"
  fi
}
