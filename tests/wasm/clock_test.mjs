// SPDX-License-Identifier: MIT
// The WebAssembly modules' clock, under Node with the host's clock set to
// chosen instants, before and long after 19 January 2038 (when 32-bit
// seconds since 1970 run out). The host supplies the module's only import,
// WASI's clock_time_get, as nanoseconds since 1970 in 64 bits: here it
// gives each instant in turn. The module's own valdrin_encrypt, reading that
// clock, must make the code valdrin_encrypt_at makes at the instant's
// reading, worked out here by Date.
//
//   node clock_test.mjs valdrin.wasm [valdrin-simd.wasm ...]
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const instants = [
  '1970-01-01T00:00:00.000Z',
  '2024-05-17T13:45:30.123Z',
  '2038-01-19T03:14:07.999Z', // the last second 32 bits hold
  '2038-01-19T03:14:08.000Z',
  '2100-02-28T23:59:59.999Z',
  '2106-02-07T06:28:16.000Z', // past unsigned 32-bit seconds
  '2262-04-11T23:47:16.855Z', // past signed 64-bit nanoseconds
  '2554-07-21T23:34:33.709Z', // the last millisecond unsigned 64-bit nanoseconds hold
];

for (const file of process.argv.slice(2)) {
  let clockNs = 0n;
  let memory;
  const imports = {
    wasi_snapshot_preview1: {
      clock_time_get(_id, _precision, out) {
        new DataView(memory.buffer).setBigUint64(out, clockNs, true);
        return 0;
      },
    },
  };
  const lib = new WebAssembly.Instance(new WebAssembly.Module(readFileSync(file)), imports).exports;
  memory = lib.memory;
  if (typeof lib._initialize === 'function') lib._initialize();
  // Scratch space from __heap_base: the empty text, a time, two codes.
  const base = lib.__heap_base.value;
  const text = base, time = base + 16, made = base + 64, expected = base + 512, size = 259;
  const codeAt = (at) => new TextDecoder().decode(new Uint8Array(memory.buffer, at, size)).split('\0')[0];

  for (const instant of instants) {
    const date = new Date(instant);
    assert.equal(date.toISOString(), instant, `${instant} is a Date`);
    clockNs = BigInt(date.getTime()) * 1000000n;
    new Uint8Array(memory.buffer)[text] = 0;
    const fields = [date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate(), date.getUTCHours(),
                    date.getUTCMinutes(), date.getUTCSeconds(), date.getUTCMilliseconds()];
    new Uint16Array(memory.buffer, time, 7).set(fields);
    // The empty text is carried at every reading, so the clock's first
    // reading makes the code.
    assert.equal(lib.valdrin_encrypt(text, made, size), 39, `${file}: valdrin_encrypt at ${instant}`);
    assert.equal(lib.valdrin_encrypt_at(text, time, expected, size), 39, `${file}: valdrin_encrypt_at ${instant}`);
    assert.equal(codeAt(made), codeAt(expected), `${file}: the clock at ${instant} is read as another time`);
  }
  console.log(`${file}: the clock is read right at ${instants.length} instants from 1970 to 2554`);
}
