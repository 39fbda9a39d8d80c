// SPDX-License-Identifier: MIT
// node wasm_bench.mjs VALDRIN_WASM PACKAGE_DIR INPUTS [REPETITIONS [BLOCK_SECONDS]]
//
// valdrin.wasm under Node over the native benchmark's inputs (the file
// valdrin_bench --valdrin_write_inputs writes: ID TAB code a line):
//   wasm/decrypt   valdrin_decrypt called straight, the codes already in the
//                  module's memory, as decrypt/library passes C strings
//   wasm/attempt   valdrin_encrypt_at at the fixed reading, as attempt/library
//   js/decrypt     the package's decrypt(code): a string in, a string out
//   js/attempt     the package's encrypt(id, {at, exact: true}); a reading
//                  that does not carry the ID throws, as the package does
//                  (`not_carried` counts the inputs that do so; the native
//                  call refuses the same inputs)
//   js/readLine    the package's readLine(code, {likely: false}): the
//                  library's reading of a pasted line, the verdict as an
//                  object; js/readLine/quoted the same code in quotes, which
//                  the library finds and cuts out
//   js/readLines   the package's readLines over a text of kLinesPerText codes,
//                  one a line, records included; the figure is per line
//   js/decrypt_many_N  the package's decryptMany over batches of N codes
//                  (1,000 and 10,000): the time a code
//   js/copies      what js/decrypt does beside the module's call: the code
//                  copied in with TextEncoder.encodeInto, the text read out
//                  with Node's Latin-1 read of the memory; no target, it
//                  shows what the package's calls cannot go below
// Each case runs in blocks of about BLOCK_SECONDS (default 0.2), after five
// blocks' time of warming up; prints JSON with the median nanoseconds per
// call over the repetitions.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const [wasmPath, packageDir, inputsPath, reps = '7', blockSeconds = '0.2'] = process.argv.slice(2);
const pairs = readFileSync(inputsPath, 'latin1').split('\n').filter(Boolean).map((l) => l.split('\t'));
const ids = pairs.map(([id]) => id);
const codes = pairs.map(([, code]) => code);
const kFixed = [2024, 5, 17, 13, 45, 30, 123];

let memory;
const { instance } = await WebAssembly.instantiate(readFileSync(wasmPath), {
  wasi_snapshot_preview1: {
    clock_time_get(_id, _precision, out) {
      new DataView(memory.buffer).setBigUint64(out, BigInt(Date.now()) * 1000000n, true);
      return 0;
    },
  },
});
const lib = instance.exports;
memory = lib.memory;
lib._initialize?.();

// Every input in the memory once, zero-terminated, before anything is timed;
// the memory grows first to hold them all.
let next = lib.__heap_base.value;
const needed = next + 2 * 264 + 16 + [...codes, ...ids].reduce((n, s) => n + s.length + 1, 0);
if (needed > memory.buffer.byteLength) memory.grow(Math.ceil((needed - memory.buffer.byteLength) / 65536));
const take = (n) => { const at = next; next += n; return at; };
const out = take(264);
const time = take(16);
kFixed.forEach((v, i) => new DataView(memory.buffer).setUint16(time + 2 * i, v, true));
const place = (s) => {
  const at = take(s.length + 1);
  const view = new Uint8Array(memory.buffer, at, s.length + 1);
  for (let i = 0; i < s.length; ++i) view[i] = s.charCodeAt(i);
  view[s.length] = 0;
  return at;
};
const codeAt = codes.map(place);
const idAt = ids.map(place);

const valdrin = await import(pathToFileURL(join(packageDir, 'index.js')));
const at = new Date(Date.UTC(kFixed[0], kFixed[1] - 1, kFixed[2], kFixed[3], kFixed[4], kFixed[5], kFixed[6]));

// The same results as the native calls give, or the figures mean nothing.
for (let i = 0; i < codes.length; ++i) {
  if (lib.valdrin_decrypt(codeAt[i], out, 74) !== ids[i].length || valdrin.decrypt(codes[i]) !== ids[i])
    throw new Error(`${codes[i]} does not decrypt to ${ids[i]}`);
}

const encoder = new TextEncoder();
const scratch = new Uint8Array(memory.buffer, take(264), 264);
const memoryBytes = Buffer.from(memory.buffer);

// Texts of kLinesPerText codes, one a line, for js/readLines.
const kLinesPerText = 100;
const texts = Array.from({ length: Math.ceil(codes.length / kLinesPerText) },
                         (_, j) => codes.slice(j * kLinesPerText, (j + 1) * kLinesPerText).join('\n'));
const textLines = texts.map((t) => t.split('\n').length);
// Batches of the inputs for decryptMany, as many as make up all inputs.
const batchSizes = [1000, 10000];
const batches = Object.fromEntries(batchSizes.map((size) => [size, Array.from(
  { length: Math.max(1, Math.floor(codes.length / size)) },
  (_, k) => Array.from({ length: size }, (_, j) => codes[(k * size + j) % codes.length]))]));
for (const size of batchSizes) {
  const texts = valdrin.decryptMany(batches[size][0]);
  texts.forEach((t, j) => { if (t !== ids[j % ids.length]) throw new Error(`decryptMany gives ${t} for ${codes[j]}`); });
}

let sink = 0;
const cases = {
  'wasm/decrypt': (i) => { sink += lib.valdrin_decrypt(codeAt[i], out, 74); },
  'wasm/attempt': (i) => { sink += lib.valdrin_encrypt_at(idAt[i], time, out, 259); },
  'js/decrypt': (i) => { sink += valdrin.decrypt(codes[i]).length; },
  ...Object.fromEntries(batchSizes.map((size) => [`js/decrypt_many_${size}`, (i) => {
    sink += valdrin.decryptMany(batches[size][i % batches[size].length]).length;
  }])),
  'js/copies': (i) => {
    sink += encoder.encodeInto(codes[i], scratch).written + memoryBytes.latin1Slice(idAt[i], idAt[i] + ids[i].length).length;
  },
  'js/readLine': (i) => { sink += valdrin.readLine(codes[i], { likely: false }).textLength; },
  'js/readLine/quoted': (i) => { sink += valdrin.readLine(`"${codes[i]}"`, { likely: false }).textLength; },
  'js/readLines': (i) => { sink += valdrin.readLines(texts[i % texts.length], { likely: false }).length; },
  'js/attempt': (i) => {
    try {
      sink += valdrin.encrypt(ids[i], { at, exact: true }).length;
    } catch (e) {
      if (e.status !== valdrin.Status.E_NOT_CARRIED) throw e;
    }
  },
};

function block(f, n) {
  const t0 = process.hrtime.bigint();
  for (let k = 0, i = 0; k < n; ++k) {
    f(i);
    if (++i === pairs.length) i = 0;
  }
  return Number(process.hrtime.bigint() - t0) / n;
}

const result = {};
for (const [name, f] of Object.entries(cases)) {
  const target = Number(blockSeconds) * 1e9;
  let n = 100;
  while (block(f, n) * n < target / 10) n *= 2; // size a block to the time asked
  n *= 10;
  // Warm up for five blocks' time: the engine first runs the module's code
  // from its quick compiler and the optimized code compiled meanwhile on
  // another thread, later on a loaded machine: timed too early, decrypt
  // came out at 210 ns rather than 130, as V8 with --no-liftoff showed.
  for (const end = process.hrtime.bigint() + BigInt(Math.round(5 * target)); process.hrtime.bigint() < end;) block(f, n);
  const runs = Array.from({ length: Number(reps) }, () => block(f, n)).sort((a, b) => a - b);
  const perCode = name.startsWith('js/decrypt_many_') ? Number(name.split('_').pop()) : 1;
  result[name] = { ns: runs[runs.length >> 1] / perCode, calls: n, repetitions: runs.length };
}
// js/readLines per line.
result['js/readLines'].ns /= textLines.reduce((a, b) => a + b, 0) / textLines.length;
result.not_carried = idAt.filter((at) => lib.valdrin_encrypt_at(at, time, out, 259) < 0).length;
result.inputs = ids.length;
result.sink = sink;
console.log(JSON.stringify(result));
