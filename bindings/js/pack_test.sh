#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pack_test.sh PACKAGE SCRATCH CONSUMERS TSC: npm pack of the assembled
# package, the tarball's contents, and the tarball installed into a fresh
# project (offline: a local tarball with no dependencies needs no registry),
# where the programs of CONSUMERS use it by its name: an ES module, a
# CommonJS script, and one TypeScript program compiled by TSC with
# --module commonjs, node16 (a CommonJS project) and nodenext (an ES module
# project), each type-checked and then run.
set -euo pipefail
pkg=$1 scratch=$2 consumers=$3 tsc=$4
rm -rf "$scratch"
mkdir -p "$scratch/project"
tarball=$(cd "$pkg" && npm pack --silent --pack-destination "$scratch")
echo "packed $scratch/$tarball"
contents=$(tar -tzf "$scratch/$tarball" | sort | tr '\n' ' ')
expected="package/LICENSE package/README.md package/index.cjs package/index.d.cts package/index.d.ts package/index.js "
expected+="package/package.json package/wasm.cjs "
[ "$contents" = "$expected" ] || { echo "FAIL: the tarball holds: $contents" >&2; exit 1; }
cd "$scratch/project"
printf '{"name": "valdrin-consumer", "private": true}\n' > package.json
npm install --offline --no-audit --no-fund --silent "../$tarball"
cp "$consumers/consumer.mjs" "$consumers/consumer.cjs" .
node consumer.mjs
node consumer.cjs

# name TYPE MODULE [RESOLUTION]: a TypeScript project in its own folder, of
# package type TYPE.
typescript() {
  local name=$1 type=$2 module=$3 resolution=${4:-}
  mkdir "$name"
  printf '{"private": true, "type": "%s"}\n' "$type" > "$name/package.json"
  printf '{"compilerOptions": {"module": "%s", %s"target": "es2022", "strict": true, "types": [], "outDir": "out"}, "files": ["consumer.ts"]}\n' \
    "$module" "${resolution:+\"moduleResolution\": \"$resolution\", }" > "$name/tsconfig.json"
  cp "$consumers/consumer.ts" "$name/"
  (cd "$name" && "$tsc" -p . && echo "tsc --module $module ${resolution:+--moduleResolution $resolution }($type): no errors" &&
    node out/consumer.js)
}
typescript ts-commonjs commonjs commonjs
typescript ts-node16 commonjs node16
typescript ts-nodenext module nodenext
# What bundlers read: the ES module entry and its types.
typescript ts-bundler module esnext bundler
