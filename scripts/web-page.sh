#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds valdrin.html, the offline page, with the wasm preset (emscripten)
# and prints its path, for a native or Windows build to install it:
#   cmake --preset default -DVALDRIN_WEB_PAGE="$(scripts/web-page.sh)"
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset wasm >&2
cmake --build --preset wasm --target valdrin_page >&2
echo "$PWD/build/wasm/valdrin.html"
