// SPDX-License-Identifier: MIT
// node build.mjs page.html page.css page.js PACKAGE_DIR valdrin.html
//
// The offline page as one file: the npm package's implementation and its
// inlined valdrin.wasm builds, wrapped so that the page script sees them as
// `valdrin`, the style and the page script, all in the HTML.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [htmlPath, cssPath, jsPath, packageDir, outPath] = process.argv.slice(2);
const read = (p) => readFileSync(p, 'utf8');

// The package is CommonJS: index.cjs, which requires wasm.cjs and nothing
// else. Each runs as the body of a function given its own `module`, as
// Node runs it; the package's exports become the frozen object `valdrin`.
const wasm = read(join(packageDir, 'wasm.cjs'));
const index = read(join(packageDir, 'index.cjs'));
const required = [...index.matchAll(/\brequire\(([^)]*)\)/g)].map((m) => m[1]);
if (required.join() !== "'./wasm.cjs'" || /\brequire\(/.test(wasm))
  throw new Error(`the package requires ${required.join(', ')}: this build gives it './wasm.cjs' alone`);
const library = '(() => {\n' +
  `const wasm = { exports: {} };\n((module, exports) => {\n${wasm}\n})(wasm, wasm.exports);\n` +
  `const main = { exports: {} };\n((module, exports, require) => {\n${index}\n})(main, main.exports, () => wasm.exports);\n` +
  'return Object.freeze(main.exports);\n})()';

const script = `const valdrin = ${library};\n\n` + read(jsPath);
if (/<\/script/i.test(script)) throw new Error('the script holds </script');

// Load the library once here to name what the page gets.
const exported = Object.keys(new Function(`return ${library};`)());

const html = read(htmlPath);
const out = html.replace('/*STYLE*/', () => read(cssPath)).replace('//SCRIPT', () => script);
writeFileSync(outPath, out);
console.log(`${outPath}: ${out.length} bytes, with ${exported.join(', ')}`);
