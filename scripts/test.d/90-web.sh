# SPDX-License-Identifier: MIT
# The WebAssembly build (preset wasm, Debian's emscripten): the npm package's
# tests under Node, its packed tarball used from a scratch project, the
# offline page in headless Chromium (screenshots in build/wasm/web/shots;
# its downloads against the native tool's --json),
# and a short run of the WebAssembly-against-native benchmark to show it
# works (scripts/bench-wasm.sh without --smoke gives the figures).
source "$(dirname "$0")/common.bash"
for tool in emcc node npm chromium; do
  if ! command -v "$tool" >/dev/null; then
    echo "90-web: $tool is missing; scripts/setup.sh web installs it (as root)" >&2
    exit 1
  fi
done
[ -d web/test/node_modules/playwright-core ] || { echo "90-web: no web/test/node_modules; scripts/setup.sh web runs npm ci there" >&2; exit 1; }
# The native tool, whose --json the page's downloads are held against.
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target valdrin_cli
need_preset wasm
ctest --preset wasm -j "$jobs"
shots=(build/wasm/web/shots/*.png)
echo "screenshots: ${shots[*]}"
scripts/bench-wasm.sh --smoke
