// SPDX-License-Identifier: MIT
// node build.mjs page.html page.css page.js PACKAGE_DIR valdrin.html
//
// The offline page as one file: the npm package's module and its inlined
// valdrin.wasm, wrapped so that the page script sees them as `valdrin`, the
// style and the page script, all in the HTML.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [htmlPath, cssPath, jsPath, packageDir, outPath] = process.argv.slice(2);
const read = (p) => readFileSync(p, 'utf8');

// The package's two modules as one function body: wasm.js's declaration,
// then index.js without its import, each `export` dropped and the exported
// names returned.
const names = [];
const unexport = (source) => source.replace(/^export (async function|function|const|class|let) (\w+)/gm,
  (_, kind, name) => { names.push(name); return `${kind} ${name}`; });
const wasm = unexport(read(join(packageDir, 'wasm.js')));
const index = unexport(read(join(packageDir, 'index.js')).replace(/^import \{ wasmBase64 \} from '\.\/wasm\.js';$/m, ''));
const library = `${wasm}\n${index}`;
if (/^\s*(import|export)\b/m.test(library)) throw new Error('the package holds an import or export this build does not take apart');
const exported = names.filter((n) => n !== 'wasmBase64');

const script = `const valdrin = await (async () => {\n${library}\nreturn Object.freeze({ ${exported.join(', ')} });\n})();\n\n` +
  read(jsPath);
if (/<\/script/i.test(script)) throw new Error('the script holds </script');

const html = read(htmlPath);
const out = html.replace('/*STYLE*/', () => read(cssPath)).replace('//SCRIPT', () => script);
writeFileSync(outPath, out);
console.log(`${outPath}: ${out.length} bytes, with ${exported.join(', ')}`);
