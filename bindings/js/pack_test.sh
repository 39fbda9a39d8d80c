#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# pack_test.sh PACKAGE SCRATCH CONSUMER: npm pack of the assembled package,
# the tarball's contents, and the tarball installed into a fresh project
# (offline: a local tarball with no dependencies needs no registry), where
# CONSUMER uses it by its name.
set -euo pipefail
pkg=$1 scratch=$2 consumer=$3
rm -rf "$scratch"
mkdir -p "$scratch/project"
tarball=$(cd "$pkg" && npm pack --silent --pack-destination "$scratch")
echo "packed $scratch/$tarball"
contents=$(tar -tzf "$scratch/$tarball" | sort | tr '\n' ' ')
expected="package/README.md package/index.d.ts package/index.js package/package.json package/wasm.js "
[ "$contents" = "$expected" ] || { echo "FAIL: the tarball holds: $contents" >&2; exit 1; }
cd "$scratch/project"
printf '{"name": "valdrin-consumer", "private": true, "type": "module"}\n' > package.json
npm install --offline --no-audit --no-fund --silent "../$tarball"
cp "$consumer" consumer.mjs
[ -f node_modules/valdrin/index.d.ts ] || { echo "FAIL: no type declarations installed" >&2; exit 1; }
node consumer.mjs
