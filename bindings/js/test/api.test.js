// SPDX-License-Identifier: MIT
// The package's translation of the library: argument types, the errors and
// their sentences, loading from both module systems, the build of the module,
// lengths past what the module's memory holds, and workers. The format itself
// is the shared vectors' (vectors.test.js).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import { Worker } from 'node:worker_threads';

import * as valdrin from '../index.js';
import {
  Status, ValdrinError, check, decode, decrypt, decryptBytes, decryptMany, encrypt, explain, inspect, likely, readings,
  suggest, suspect,
} from '../index.js';
import { settings, vectors } from './vectors.js';

const require = createRequire(import.meta.url);
const throwsStatus = (fn, status) =>
  assert.throws(fn, (e) => e instanceof ValdrinError && e.status === status && e.message.length > 0);
const at = new Date(Date.UTC(2024, 4, 17, 13, 45, 30, 123));
const id = 'USB\\VID_046D&PID_C52B&MI_00';
const code = encrypt(id, { at });
// The code with the symbol at 1-based position p replaced by another symbol.
const alphabet = settings.alphabet;
const retyped = (c, p) => c.slice(0, p - 1) + alphabet[(alphabet.indexOf(c[p - 1]) + 1) % 10] + c.slice(p);

test('loading: require and import give one instance; the build asked for, or the SIMD one here', () => {
  const cjs = require('../index.cjs');
  assert.equal(valdrin.default, cjs);
  assert.equal(valdrin.ValdrinError, cjs.ValdrinError);
  assert.deepEqual(Object.keys(cjs).sort(), Object.keys(valdrin).filter((k) => k !== 'default').sort());
  const asked = process.env.VALDRIN_WASM;
  // Node 18 on has WebAssembly SIMD, so the package picks that build by itself.
  assert.equal(valdrin.wasmBuild, asked || 'simd');
});

test('the pick at load time: SIMD where the engine validates the probe, else portable; VALDRIN_WASM asks', () => {
  const main = require.resolve('../index.cjs');
  const load = (prelude, wasm) => {
    const env = { ...process.env, VALDRIN_WASM: wasm };
    const script = `${prelude}; const v = require(${JSON.stringify(main)}); ` +
      'process.stdout.write(v.wasmBuild + " " + v.decrypt(v.encrypt("x", { at: 0 })))';
    return execFileSync(process.execPath, ['-e', script], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  };
  // Node 18 on has WebAssembly SIMD; an engine without it validates no SIMD module.
  assert.equal(load('', ''), 'simd x');
  assert.equal(load('WebAssembly.validate = () => false', ''), 'portable x');
  assert.equal(load('', 'portable'), 'portable x');
  assert.equal(load('WebAssembly.validate = () => false', 'simd'), 'simd x');
  assert.throws(() => load('', 'avx'), /VALDRIN_WASM is 'avx'/);
  // Where there is no Buffer (a browser, a worker there), texts are read by a loop.
  assert.equal(load('globalThis.Buffer = undefined', ''), 'simd x');
  const all = JSON.stringify(String.fromCharCode(...Array.from({ length: 73 }, (_, i) => 255 - i)));
  assert.equal(load(`globalThis.Buffer = undefined; process.on('exit', () => process.stdout.write(' ' + ` +
                    `(v.decrypt(v.encrypt(${all}, { at: 0 })) === ${all}) + ' ' + v.explain('')))`, ''),
               'simd x true the code is empty');
});

test('version: the library\'s, and the npm version that maps it', () => {
  assert.equal(valdrin.version, settings.version);
  const [major, minor, patch, build] = settings.version.split('.').map(Number);
  const pkg = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
  assert.equal(pkg.version, `${major}.${minor}.${patch * 1000 + build}`);
  assert.equal(pkg.version, settings.npmVersion);
});

test('texts: characters U+0001..U+00FF and bytes 1..255; anything else is a TypeError', () => {
  const all = Uint8Array.from({ length: 73 }, (_, i) => 255 - i);
  assert.deepEqual(decryptBytes(encrypt(all, { at })), all);
  assert.equal(decrypt(encrypt('é\u00ff\u0001\u0080', { at })), 'é\u00ff\u0001\u0080');
  assert.equal(decrypt(encrypt('', { at })), '');
  for (const bad of ['\u0000', 'a\u0100', 'ID \u20ac', '\u{1f600}', 'x\u0000y'])
    assert.throws(() => encrypt(bad, { at }), TypeError, JSON.stringify(bad));
  assert.throws(() => encrypt(Uint8Array.of(65, 0, 66), { at }), TypeError);
  for (const bad of [undefined, null, 42, ['a'], new ArrayBuffer(3), new Uint16Array(2)])
    assert.throws(() => encrypt(bad, { at }), TypeError, String(bad));
});

test('lengths past the module\'s memory: ValdrinError before anything is copied', () => {
  throwsStatus(() => encrypt('x'.repeat(74), { at }), Status.E_TEXT_LENGTH);
  for (const text of ['x'.repeat(1e8), new Uint8Array(1e8).fill(7), 'x'.repeat(65536)])
    throwsStatus(() => encrypt(text, { at }), Status.E_TEXT_LENGTH);
  throwsStatus(() => suspect('x'.repeat(1e8)), Status.E_TEXT_LENGTH);
  for (const n of [65535, 65536, 7e7]) {
    const long = code + '_'.repeat(n - code.length);
    for (const call of [decrypt, decryptBytes, inspect, decode, likely])
      throwsStatus(() => call(long), Status.E_CODE_LENGTH);
    // check and explain name the whole code, though the module reads a part.
    assert.deepEqual(check(long), { status: Status.E_CODE_LENGTH, message: valdrin.strerror(Status.E_CODE_LENGTH),
                                    field: 'body', position: 259, length: n - 258 });
    // One wording either side of the package's input space: the library's.
    assert.equal(explain(long), `the code has ${n} symbols, too many: the longest, for a text of 73 bytes, has 258`);
    assert.ok(Array.isArray(suggest(long)));
  }
  // The module still works after them.
  assert.equal(decrypt(code), id);
});

test('at and now: a Date or milliseconds; no calendar time is E_CLOCK', () => {
  assert.equal(encrypt(id, { at }), encrypt(id, { at: at.getTime() }));
  for (const when of [new Date(NaN), Date.UTC(1600, 11, 31, 23, 59, 59, 999), Date.UTC(30828, 0, 1),
                      Date.UTC(100000, 0, 1)]) {
    throwsStatus(() => encrypt(id, { at: when }), Status.E_CLOCK);
    throwsStatus(() => likely(code, { now: when }), Status.E_CLOCK);
  }
  assert.equal(decrypt(encrypt(id, { at: Date.UTC(1601, 0, 1) })), id);
  for (const bad of ['2024-05-17T13:45:30Z', {}, null, 10n]) {
    assert.throws(() => encrypt(id, { at: bad }), TypeError, String(bad));
    assert.throws(() => likely(code, { now: bad }), TypeError, String(bad));
  }
  assert.throws(() => encrypt(id, { exact: true }), TypeError);
});

test('an exact attempt that does not carry the text: ValdrinError with its words, no frames', () => {
  const frames = Error.stackTraceLimit;
  // Texts that differ from their first byte on (the cipher feeds back, so a
  // common start that loses a byte loses it for all): some are not carried.
  const ids = Array.from({ length: 200 }, (_, i) => `${i.toString(36)}\\VEN_8086&DEV_15B8`);
  const refused = ids.filter((text) => {
    try {
      return !encrypt(text, { at, exact: true });
    } catch (e) {
      assert.ok(e instanceof ValdrinError && e instanceof Error, String(e));
      assert.equal(e.status, Status.E_NOT_CARRIED);
      assert.equal(e.name, 'ValdrinError');
      assert.equal(e.message, valdrin.strerror(Status.E_NOT_CARRIED));
      assert.equal(String(e), `ValdrinError: ${e.message}`);
      assert.equal(e.stack, `ValdrinError: ${e.message}`);
      return true;
    }
  });
  assert.ok(refused.length > 0 && refused.length < ids.length, `${refused.length} of ${ids.length}`);
  // The bound on frames is the caller's again, and other errors have theirs.
  assert.equal(Error.stackTraceLimit, frames);
  assert.throws(() => decrypt('nonsense'), (e) => e instanceof ValdrinError && /\n\s+at /.test(e.stack));
  // Without exact, a later millisecond carries it.
  assert.equal(decrypt(encrypt(refused[0], { at })), refused[0]);
  // An engine whose bound the package may not change: the same error, with frames.
  const main = require.resolve('../index.cjs');
  const script = "Object.defineProperty(Error, 'stackTraceLimit', { value: 10, writable: false }); " +
    `const v = require(${JSON.stringify(main)}); ` +
    `try { v.encrypt(${JSON.stringify(refused[0])}, { at: ${at.getTime()}, exact: true }); } catch (e) { ` +
    "process.stdout.write(`${e instanceof v.ValdrinError} ${e.status} ${/\\n\\s+at /.test(e.stack)}`); }";
  assert.equal(execFileSync(process.execPath, ['-e', script], { encoding: 'utf8' }), `true ${Status.E_NOT_CARRIED} true`);
});

test('at laid out once for repeated attempts, and again for any other time', () => {
  const times = [at, at.getTime() + 1, new Date(at.getTime() + 1), at, 0, -0, 0.9, Date.UTC(1601, 0, 1), at];
  const expected = times.map((when) => encrypt(id, { at: new Date(+new Date(when)) }));
  for (let round = 0; round < 2; ++round)
    times.forEach((when, i) => assert.equal(encrypt(id, { at: when }), expected[i], `time ${i}: ${when}`));
  // A time the library read into the same place is no longer the one laid out.
  assert.equal(valdrin.parseTime('1999-12-31T23:59:59.999Z').getTime(), Date.UTC(1999, 11, 31, 23, 59, 59, 999));
  assert.equal(encrypt(id, { at }), expected[0]);
  assert.throws(() => valdrin.parseTime('2024-05-17T13:45:3'), ValdrinError);
  assert.equal(encrypt(id, { at }), expected[0]);
  // A Date changed after a call is read again.
  const moving = new Date(at);
  const first = encrypt(id, { at: moving, exact: true });
  moving.setTime(at.getTime() + 60000);
  assert.notEqual(encrypt(id, { at: moving }), first);
  assert.equal(inspect(encrypt(id, { at: moving, exact: false })).readings.some((d) => d >= moving), true);
  // An invalid time after a valid one is still no calendar time, and the valid one still works.
  throwsStatus(() => encrypt(id, { at: NaN }), Status.E_CLOCK);
  throwsStatus(() => encrypt(id, { at: 8.64e15 + 1 }), Status.E_CLOCK);
  assert.equal(encrypt(id, { at }), expected[0]);
});

test('the module\'s clock import: WASI nanoseconds since 1970, none before 1970', () => {
  // A fresh copy of the package, whose instance's imports are caught on the way.
  const Instance = WebAssembly.Instance;
  let imports, exports;
  WebAssembly.Instance = function (module, given) {
    imports = given;
    const instance = new Instance(module, given);
    exports = instance.exports;
    return instance;
  };
  const path = require.resolve('../index.cjs');
  const cached = require.cache[path];
  delete require.cache[path];
  const now = Date.now;
  try {
    require(path);
    const clock = imports.wasi_snapshot_preview1.clock_time_get;
    const out = exports.__heap_base.value;
    const read = () => new DataView(exports.memory.buffer).getBigUint64(out, true);
    for (const [ms, ns] of [[0, 0n], [1715953530123, 1715953530123000000n], [18446744073709, 18446744073709000000n]]) {
      Date.now = () => ms;
      assert.equal(clock(0, 1000000, out), 0, String(ms));
      assert.equal(read(), ns);
    }
    new DataView(exports.memory.buffer).setBigUint64(out, 7n, true);
    for (const ms of [-1, -315619200000, 18446744073710]) { // before 1970 (1960 too), past 2554
      Date.now = () => ms;
      assert.notEqual(clock(0, 1000000, out), 0, String(ms));
      assert.equal(read(), 7n, 'nothing is written');
    }
  } finally {
    Date.now = now;
    WebAssembly.Instance = Instance;
    if (cached) require.cache[path] = cached;
    else delete require.cache[path];
  }
});

test('encrypt without at: made now', () => {
  const before = Date.now();
  const made = encrypt(id);
  assert.equal(decrypt(made), id);
  // The first millisecond from now on that carries the text: within a minute.
  assert.ok(inspect(made).readings.some((d) => d.getTime() >= before && d.getTime() <= Date.now() + 60000));
});

test('codes: only strings; a unit that is no byte is a character outside the alphabet, at its place', () => {
  for (const bad of [undefined, null, 42, Uint8Array.of(95)]) {
    for (const call of [decrypt, decryptBytes, decode, check, explain, inspect, suggest, likely])
      assert.throws(() => call(bad), TypeError, `${call.name}(${bad})`);
  }
  for (const [stray, where] of [['\u0000', 5], ['\u20ac', 12], ['A', 30], ['\u00e9', 45], [' ', code.length]]) {
    const bad = code.slice(0, where - 1) + stray + code.slice(where);
    const field = where <= 9 ? 'key' : where <= 24 ? 'multiplier' : where <= 39 ? 'addend' : 'body';
    const diagnosis = { field, position: where, length: 1 };
    assert.deepEqual(check(bad), { status: Status.E_SYMBOL, message: valdrin.strerror(Status.E_SYMBOL), ...diagnosis },
                     JSON.stringify(stray));
    for (const call of [decrypt, decryptBytes, decode, inspect]) {
      assert.throws(() => call(bad), (e) => e instanceof ValdrinError && e.status === Status.E_SYMBOL &&
                    e.message === explain(bad) && e.field === field && e.position === where && e.length === 1);
    }
    assert.match(explain(bad), new RegExp(`position ${where}\\b`));
  }
  // A surrogate pair is two units, each its own foreign symbol.
  assert.equal(check(code.slice(0, 39) + '\u{1f600}' + code.slice(41)).position, 40);
});

// A generator for the batch tests, from VALDRIN_SEED (printed) as the
// native tests take it, so that a failing run can be repeated.
const seed = Number(process.env.VALDRIN_SEED || 20240517);
console.log(`VALDRIN_SEED=${seed}`);
function rng(state = seed) {
  return () => { // mulberry32
    state = (state + 0x6d2b79f5) | 0;
    let t = Math.imul(state ^ (state >>> 15), 1 | state);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('decryptMany: what decrypt gives each code, across batches, for texts of every byte and length', () => {
  const random = rng();
  const texts = Array.from({ length: 2600 }, () => {
    const n = Math.floor(random() * 74);
    return Array.from({ length: n }, () => String.fromCharCode(1 + Math.floor(random() * 255))).join('');
  });
  const codes = texts.map((t, i) => encrypt(t, { at: at.getTime() + i }));
  assert.deepEqual(decryptMany(codes), codes.map(decrypt));
  assert.deepEqual(decryptMany(codes), texts);
  assert.deepEqual(decryptMany([]), []);
  assert.deepEqual(decryptMany([code]), [id]);
  assert.deepEqual(decryptMany([code, code, code]), [id, id, id]);
});

test('decryptMany: the error decrypt gives for the first code rejected, with its index', () => {
  const random = rng(seed + 1);
  const good = Array.from({ length: 3000 }, (_, i) => encrypt(`ID_${i}`, { at }));
  const bad = [code.slice(0, 40), retyped(code, 3), `${code.slice(0, 50)}\u0000${code.slice(51)}`,
               `${code.slice(0, 50)}\u20ac${code.slice(51)}`, `${code.slice(0, 50)}\u00e9${code.slice(51)}`,
               code + '_'.repeat(300), '', 'x'.repeat(70000)];
  for (const b of bad) {
    // Before the first batch's end, at its end, and in a later batch.
    for (const index of [0, Math.floor(random() * 1023), 1023, 1024, 2500]) {
      const codes = good.slice();
      codes[index] = b;
      codes[index + 7] = code.slice(0, 41); // a later fault is not the one named
      assert.throws(() => decryptMany(codes), (e) => {
        let single;
        try { decrypt(b); } catch (err) { single = err; }
        return e instanceof ValdrinError && e.index === index && e.status === single.status &&
          e.message === single.message && e.position === single.position;
      }, `${JSON.stringify(b.slice(0, 60))} at ${index}`);
    }
  }
  for (const notCode of [undefined, 42, Uint8Array.of(95)]) {
    assert.throws(() => decryptMany([code, notCode]), (e) => e instanceof TypeError && e.index === 1);
  }
  for (const notArray of [code, undefined, { length: 1, 0: code }])
    assert.throws(() => decryptMany(notArray), TypeError);
});

test('errors: the library\'s sentence as the message, the diagnosis beside it', () => {
  const e = new ValdrinError(Status.E_HEADER);
  assert.ok(e instanceof Error);
  assert.equal(e.name, 'ValdrinError');
  assert.equal(e.status, Status.E_HEADER);
  assert.equal(e.message, valdrin.strerror(Status.E_HEADER));
  assert.equal(e.position, undefined);
  for (const bad of ['', code.slice(0, 40), retyped(code, 3), code.slice(0, 44) + 'Z' + code.slice(45), code + '_']) {
    const d = check(bad);
    assert.ok(d.status < 0);
    const sentence = explain(bad);
    assert.ok(sentence.length > 0 && !sentence.includes('39 + 3n'), sentence);
    assert.throws(() => decrypt(bad), (err) => err.message === sentence && err.status === d.status &&
                  err.field === d.field && err.position === d.position && err.length === d.length);
  }
  // Errors that are not about a code keep the status's text.
  assert.throws(() => encrypt('x'.repeat(74)), (err) => err.message === valdrin.strerror(Status.E_TEXT_LENGTH));
});

test('decode and suspect: the text and the first byte no device ID holds', () => {
  assert.deepEqual(decode(code), { text: id, suspect: null });
  assert.equal(explain(code), '');
  const odd = encrypt('PCI\\VEN_8086 DEV', { at });
  const { text, suspect: s } = decode(odd);
  assert.equal(text, 'PCI\\VEN_8086 DEV');
  assert.deepEqual(s, { position: 13, byte: 0x20, message: explain(odd) });
  assert.match(s.message, /byte 13\b/);
  assert.equal(suspect(id), 0);
  assert.equal(suspect(''), 0);
  assert.equal(suspect('PCI\\VEN_8086 DEV'), 13);
  assert.equal(suspect(Uint8Array.of(65, 66, 0xe9)), 3);
  assert.equal(suspect('é'), 1);
  assert.ok(suspect('A'.repeat(300)) > 0);
  assert.throws(() => suspect('a\u0100'), TypeError);
  assert.throws(() => suspect(7), TypeError);
});

test('suggest: codes one edit away, as objects; max bounds them', () => {
  assert.deepEqual(suggest(code), []);
  // Every symbol of the body mistyped in turn: the original is suggested
  // wherever the library finds the slip at all.
  let found = 0, longest = 0;
  for (let p = 40; p <= code.length; p += 7) {
    const typo = retyped(code, p);
    const list = suggest(typo);
    assert.ok(list.length <= 10);
    for (const s of list) {
      assert.deepEqual(Object.keys(s), ['code', 'text', 'edit', 'position']);
      assert.ok(['replace', 'swap', 'drop', 'add'].includes(s.edit), s.edit);
      assert.ok(Number.isInteger(s.position) && s.position >= 1);
      assert.equal(decrypt(s.code), s.text);
      assert.equal(suspect(s.text), 0);
    }
    if (list.some((s) => s.code === code)) found += 1;
    longest = Math.max(longest, list.length);
  }
  assert.ok(found > 0);
  // Lists longer than the few the package first has room for come whole: a
  // family whose IDs hold any character leaves more texts one slip away.
  const loose = encrypt('SWD\\MMDEVAPI\\Speakers', { at });
  for (let p = 40; p <= loose.length; p += 7) {
    const list = suggest(retyped(loose, p));
    for (const s of list) assert.equal(decrypt(s.code), s.text);
    longest = Math.max(longest, list.length);
  }
  assert.ok(longest > 4, `the longest list has ${longest}`);
  const typo = retyped(code, 50);
  const all = suggest(typo, { max: 1000 });
  assert.deepEqual(suggest(typo, { max: 2 }), all.slice(0, 2));
  assert.deepEqual(suggest(typo, { max: 0 }), []);
  // A character outside the alphabet, U+0000 too, is replaced like another.
  const zero = code.slice(0, 44) + '\u0000' + code.slice(45);
  assert.ok(suggest(zero).some((s) => s.code === code && s.edit === 'replace' && s.position === 45));
  for (const bad of [-1, 1.5, '3', null]) assert.throws(() => suggest(typo, { max: bad }), TypeError, String(bad));
});

test('likely: the reading and its aliases as Dates, from a code or its parameters', () => {
  const made = new Date('2024-05-17T19:35:00Z');
  const c = encrypt('', { at: made, exact: true });
  const now = new Date(made.getTime() + 10 * 60000);
  const l = likely(c, { now });
  assert.deepEqual(Object.keys(l), ['reading', 'alternatives']);
  assert.ok(l.reading instanceof Date && l.alternatives.length > 0 && l.alternatives.every((d) => d instanceof Date));
  // Readings of the header, as inspect gives them, the time made among them.
  const all = inspect(c).readings.map((d) => d.getTime());
  const got = [l.reading, ...l.alternatives].map((d) => d.getTime());
  assert.ok(got.every((t) => all.includes(t)) && got.includes(made.getTime()));
  const { key, multiplier, addend } = inspect(c);
  assert.deepEqual(likely({ key, multiplier, addend }, { now: now.getTime() }), l);
  assert.equal(likely({ key: 0, multiplier: 0, addend: 0 }, { now }), null);
  // Without now, the current time: a code made now is likely made now.
  const fresh = encrypt(id);
  assert.ok(Math.abs(likely(fresh).reading.getTime() - Date.now()) < 120000);
  assert.throws(() => likely(42), TypeError);
  assert.throws(() => likely({ key: 1.5, multiplier: 0, addend: 0 }), TypeError);
  throwsStatus(() => likely(code.slice(0, 20)), Status.E_CODE_LENGTH);
});

test('times as texts: the library\'s reading and writing, as Dates and strings', () => {
  for (const [text, utc] of [['2024-05-17T13:45:30.123Z', '2024-05-17T13:45:30.123Z'],
                             ['2024-03-01T01:00:00+02:00', '2024-02-29T23:00:00.000Z'],
                             ['30827-12-31T23:59:59.999Z', '+030827-12-31T23:59:59.999Z']]) {
    const d = valdrin.parseTime(text);
    assert.ok(d instanceof Date, text);
    assert.equal(d.toISOString(), utc, text);
    assert.equal(valdrin.parseTime(valdrin.formatTime(d)).getTime(), d.getTime(), text);
  }
  assert.equal(valdrin.formatTime(Date.UTC(30827, 11, 31, 23, 59, 59, 999)), '30827-12-31T23:59:59.999Z');
  assert.equal(valdrin.formatTime(new Date(Date.UTC(2024, 4, 17, 19, 35))), '2024-05-17T19:35:00.000Z');
  for (const [text, position] of [['2024-05-17T24:00:00Z', 12], ['2024-05-17T13:45:30', 20], ['tomorrow', 1],
                                  ['2024-05-17T13:45:30\u20acZ', 20], ['2024-05-17T13:45:30\0Z', 20]]) {
    assert.throws(() => valdrin.parseTime(text), (e) => e instanceof ValdrinError && e.status === Status.E_TIME_TEXT &&
      e.position === position && e.message.includes(`character ${position}`), text);
  }
  throwsStatus(() => valdrin.parseTime('1600-12-31T23:59:59.999Z'), Status.E_CLOCK);
  throwsStatus(() => valdrin.formatTime(new Date(NaN)), Status.E_CLOCK);
  assert.throws(() => valdrin.parseTime(20240517), TypeError);
  assert.throws(() => valdrin.formatTime('2024-05-17'), TypeError);
});

test('check and the length faults', () => {
  const d = (c) => { const r = check(c); return [r.status, r.field, r.position, r.length]; };
  assert.deepEqual(d(''), [Status.E_CODE_LENGTH, null, 0, 0]);
  assert.deepEqual(d(code.slice(0, 38)), [Status.E_CODE_LENGTH, null, 0, 0]);
  assert.deepEqual(d(code.slice(0, 41)), [Status.E_CODE_LENGTH, 'body', 40, 2]);
  assert.deepEqual(d(code.slice(0, 40)), [Status.E_CODE_LENGTH, 'body', 40, 1]);
  assert.deepEqual(check(code), { status: 0, message: valdrin.strerror(0), field: null, position: 0, length: 0 });
});

test('inspect and readings: parameters and Dates', () => {
  const h = inspect(code);
  assert.deepEqual(Object.keys(h), ['key', 'multiplier', 'addend', 'readings']);
  assert.ok(h.readings.length > 0 && h.readings.every((r) => r instanceof Date));
  assert.ok(h.readings.some((r) => r.getTime() === at.getTime()));
  assert.deepEqual(readings(h), h.readings);
  assert.deepEqual(readings({ key: 0, multiplier: 0, addend: 0 }), []);
  // Headers with few and with many readings: all of them, earliest first,
  // whether or not the package had room for them before.
  const counts = vectors.encrypt.map(({ fields: [, , c] }) => {
    const all = inspect(c).readings;
    for (let i = 1; i < all.length; ++i) assert.ok(all[i - 1] < all[i]);
    assert.deepEqual(readings(inspect(c)), all);
    return all.length;
  });
  assert.ok(Math.min(...counts) < 512 && Math.max(...counts) > 512, String(counts));
  // Fields past the library's ranges are its to judge; the package passes any 32-bit integer.
  for (const extreme of [{ key: 256, multiplier: 0, addend: -0x80000000 }, { key: 0x7fffffff, multiplier: 0x7fffffff, addend: 0x7fffffff }])
    assert.ok(Array.isArray(readings(extreme)));
  for (const bad of [{ key: 1.5, multiplier: 0, addend: 0 }, { key: 300, multiplier: 0 }, { key: 2 ** 31, multiplier: 0, addend: 0 }])
    assert.throws(() => readings(bad), TypeError);
});

test('workers: each thread loads its own module and gives the same results', async () => {
  const script = `
    const { parentPort, workerData } = require('node:worker_threads');
    const v = require(workerData.main);
    const out = workerData.codes.map((c) => { try { return v.decrypt(c); } catch (e) { return e.message; } });
    parentPort.postMessage({ out, build: v.wasmBuild, made: v.decrypt(v.encrypt('W', { at: workerData.at })) });`;
  const codes = [code, retyped(code, 3), code.slice(0, 40), encrypt('\u00ff\u0001', { at })];
  const expected = codes.map((c) => { try { return decrypt(c); } catch (e) { return e.message; } });
  const main = require.resolve('../index.cjs');
  const runs = Array.from({ length: 4 }, () => new Promise((resolve, reject) => {
    const w = new Worker(script, { eval: true, workerData: { main, codes, at: at.getTime() } });
    w.once('message', resolve);
    w.once('error', reject);
  }));
  for (const r of await Promise.all(runs)) assert.deepEqual(r, { out: expected, build: valdrin.wasmBuild, made: 'W' });
});
