#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The offline page's speed in headless Chromium: for 10^3, 10^4, 10^5 and
# 10^6 lines of a mixed paste (or the counts given), the paste to "N lines
# loaded", the Decode click to the summary, the longest task of the page's
# main thread from the paste to the end of the downloads, scrolling's worst
# frame (wheel, drag, keys), Clear, and each download (web/test/README.md).
# Needs the wasm preset (emscripten) and web/test's npm packages
# (scripts/setup.sh web).
#   scripts/bench-page.sh [LINES...]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset wasm >/dev/null
cmake --build --preset wasm --target valdrin_page >/dev/null
export NODE_PATH="$PWD/web/test/node_modules"
node web/test/bench-page.mjs build/wasm/valdrin.html build/wasm/bindings/js/package "$@"
