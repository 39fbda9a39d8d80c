#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The offline page's speed in headless Chromium: for 10^3, 10^4, 10^5 and
# 10^6 lines (or the counts given), the time from the Decode click to the
# summary, the longest task of the page's main thread meanwhile, and the time
# to clear the result. Needs the wasm preset (emscripten) and web/test's npm
# packages (scripts/setup.sh web).
#   scripts/bench-page.sh [LINES...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset wasm >/dev/null
cmake --build --preset wasm --target valdrin_page >/dev/null
export NODE_PATH="$PWD/web/test/node_modules"
node web/test/bench-page.mjs build/wasm/valdrin.html build/wasm/bindings/js/package "$@"
