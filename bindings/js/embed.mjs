// SPDX-License-Identifier: MIT
// node embed.mjs PORTABLE.wasm SIMD.wasm wasm.cjs: both builds of the module
// as base64 text in a CommonJS module, so that the package and the page need
// no file beside them.
import { readFileSync, writeFileSync } from 'node:fs';

const [portable, simd, output] = process.argv.slice(2);
const base64 = (path) => readFileSync(path).toString('base64');
writeFileSync(output, '// valdrin.wasm and valdrin-simd.wasm, made by the build; do not edit.\n' +
  `'use strict';\nmodule.exports = {\n  portable: '${base64(portable)}',\n  simd: '${base64(simd)}',\n};\n`);
