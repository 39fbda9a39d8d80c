#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# with-display.sh PROGRAM [ARGUMENT...]
# Runs PROGRAM with an X display for Wine's windows: the one in DISPLAY, or,
# when there is none, a virtual one (xvfb-run) for this run only.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
if ! command -v xvfb-run >/dev/null; then
  echo "with-display.sh: no DISPLAY and xvfb-run is not installed (Debian: xvfb xauth)" >&2
  exit 2
fi
exec xvfb-run -a "$@"
