// SPDX-License-Identifier: MIT
// node embed.mjs valdrin.wasm wasm.js: the module as base64 text in an ES
// module, so that the package and the page need no file beside them.
import { readFileSync, writeFileSync } from 'node:fs';

const [input, output] = process.argv.slice(2);
const base64 = readFileSync(input).toString('base64');
writeFileSync(output, `// valdrin.wasm, made by the build; do not edit.\nexport const wasmBase64 = '${base64}';\n`);
