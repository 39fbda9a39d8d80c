// SPDX-License-Identifier: MIT
// The interface's contract: argument types, the errors, and round trips over
// generated texts and times.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as valdrin from '../index.js';
import { Status, ValdrinError, check, decrypt, decryptBytes, encrypt, inspect, readings } from '../index.js';
import { settings } from './vectors.js';

const throwsStatus = (fn, status) =>
  assert.throws(fn, (e) => e instanceof ValdrinError && e.status === status && e.message === valdrin.strerror(status));

// splitmix64, seeded; VALDRIN_SEED gives a seed back.
function generator(seed) {
  let s = BigInt.asUintN(64, BigInt(seed));
  return () => {
    s = BigInt.asUintN(64, s + 0x9e3779b97f4a7c15n);
    let z = s;
    z = BigInt.asUintN(64, (z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n);
    z = BigInt.asUintN(64, (z ^ (z >> 27n)) * 0x94d049bb133111ebn);
    return Number((z ^ (z >> 31n)) >> 11n) / 2 ** 53;
  };
}
const seed = Number(process.env.VALDRIN_SEED ?? Date.now() % 1000000);
const at = new Date(Date.UTC(2024, 4, 17, 13, 45, 30, 123));
const id = 'USB\\VID_046D&PID_C52B&MI_00';

test('version is the library\'s, and the package\'s', () => {
  assert.equal(valdrin.version, settings.version);
  assert.match(valdrin.version, /^\d+\.\d+\.\d+\.\d+$/);
});

test('texts: characters U+0001..U+00FF and bytes 1..255; anything else is a TypeError', () => {
  const all = Uint8Array.from({ length: 73 }, (_, i) => 255 - i);
  assert.deepEqual(decryptBytes(encrypt(all, { at })), all);
  assert.equal(decrypt(encrypt('é\u00ff\u0001', { at })), 'é\u00ff\u0001');
  assert.equal(decrypt(encrypt('', { at })), '');
  for (const bad of ['\u0000', 'a\u0100', 'ID \u20ac', '\u{1f600}', 'x\u0000y'])
    assert.throws(() => encrypt(bad, { at }), TypeError, JSON.stringify(bad));
  assert.throws(() => encrypt(Uint8Array.of(65, 0, 66), { at }), TypeError);
  for (const bad of [undefined, null, 42, ['a'], new ArrayBuffer(3), new Uint16Array(2)])
    assert.throws(() => encrypt(bad, { at }), TypeError, String(bad));
});

test('texts past 73 bytes: E_TEXT_LENGTH from the library', () => {
  assert.equal(decrypt(encrypt('x'.repeat(73), { at })), 'x'.repeat(73));
  throwsStatus(() => encrypt('x'.repeat(74), { at }), Status.E_TEXT_LENGTH);
  throwsStatus(() => encrypt(new Uint8Array(100000).fill(7)), Status.E_TEXT_LENGTH);
});

test('at: a Date or milliseconds; no calendar time is E_CLOCK', () => {
  assert.equal(encrypt(id, { at }), encrypt(id, { at: at.getTime() }));
  throwsStatus(() => encrypt(id, { at: new Date(NaN) }), Status.E_CLOCK);
  throwsStatus(() => encrypt(id, { at: Date.UTC(1600, 11, 31, 23, 59, 59, 999) }), Status.E_CLOCK);
  throwsStatus(() => encrypt(id, { at: Date.UTC(30828, 0, 1) }), Status.E_CLOCK);
  throwsStatus(() => encrypt(id, { at: Date.UTC(100000, 0, 1) }), Status.E_CLOCK);
  assert.equal(decrypt(encrypt(id, { at: Date.UTC(1601, 0, 1) })), id);
  for (const bad of ['2024-05-17T13:45:30Z', {}, null, 10n])
    assert.throws(() => encrypt(id, { at: bad }), TypeError, String(bad));
  assert.throws(() => encrypt(id, { exact: true }), TypeError);
});

test('encrypt without at: made now, read back', () => {
  const before = Date.now();
  const code = encrypt(id);
  const after = Date.now();
  assert.equal(decrypt(code), id);
  // The first millisecond from now on that carries the text: within a minute.
  assert.ok(inspect(code).readings.some((d) => d.getTime() >= before && d.getTime() <= after + 60000));
});

test('codes: only strings; every unit that is no code symbol is E_SYMBOL at its place', () => {
  for (const bad of [undefined, null, 42, Uint8Array.of(95)]) {
    assert.throws(() => decrypt(bad), TypeError);
    assert.throws(() => check(bad), TypeError);
    assert.throws(() => inspect(bad), TypeError);
  }
  const code = encrypt(id, { at });
  for (const [stray, where] of [['\u0000', 5], ['\u20ac', 12], ['A', 30], ['\u00e9', 45], [' ', code.length]]) {
    const bad = code.slice(0, where - 1) + stray + code.slice(where);
    throwsStatus(() => decrypt(bad), Status.E_SYMBOL);
    const field = where <= 9 ? 'key' : where <= 24 ? 'multiplier' : where <= 39 ? 'addend' : 'body';
    assert.deepEqual(check(bad), { status: Status.E_SYMBOL, message: valdrin.strerror(Status.E_SYMBOL),
                                   field, position: where, length: 1 }, JSON.stringify(stray));
  }
  // A surrogate pair is two units, each its own foreign symbol.
  assert.equal(check(code.slice(0, 39) + '\u{1f600}' + code.slice(41)).position, 40);
});

test('check: the length faults', () => {
  const code = encrypt(id, { at });
  const d = (c) => { const r = check(c); return [r.status, r.field, r.position, r.length]; };
  assert.deepEqual(d(''), [Status.E_CODE_LENGTH, null, 0, 0]);
  assert.deepEqual(d(code.slice(0, 38)), [Status.E_CODE_LENGTH, null, 0, 0]);
  assert.deepEqual(d(code.slice(0, 41)), [Status.E_CODE_LENGTH, 'body', 40, 2]);
  assert.deepEqual(d(code.slice(0, 40)), [Status.E_CODE_LENGTH, 'body', 40, 1]);
  const long = code + '_'.repeat(1000000);
  assert.deepEqual(d(long), [Status.E_CODE_LENGTH, 'body', 259, long.length - 258]);
  throwsStatus(() => decrypt(long), Status.E_CODE_LENGTH);
});

test('inspect and readings: the header and every time that gives it', () => {
  const code = encrypt(id, { at });
  const h = inspect(code);
  assert.deepEqual(Object.keys(h), ['key', 'multiplier', 'addend', 'readings']);
  assert.equal(h.key, 123 + 256);
  assert.ok(h.readings.length > 0 && h.readings.every((d) => d instanceof Date));
  assert.ok(h.readings.some((d) => d.getTime() === at.getTime()));
  for (let i = 1; i < h.readings.length; ++i) assert.ok(h.readings[i - 1] < h.readings[i]);
  assert.deepEqual(readings(h), h.readings);
  // Each reading makes the same header again.
  for (const r of h.readings.slice(0, 20)) {
    const again = inspect(encrypt('', { at: r, exact: true }));
    assert.deepEqual([again.key, again.multiplier, again.addend], [h.key, h.multiplier, h.addend]);
  }
  assert.deepEqual(readings({ key: 0, multiplier: 0, addend: 0 }), []);
  for (const bad of [{ key: 1.5, multiplier: 0, addend: 0 }, { key: 300, multiplier: 0 }, { key: 2 ** 31, multiplier: 0, addend: 0 }])
    assert.throws(() => readings(bad), TypeError);
});

test('ValdrinError carries the status and the library\'s message', () => {
  const e = new ValdrinError(Status.E_HEADER);
  assert.ok(e instanceof Error);
  assert.equal(e.name, 'ValdrinError');
  assert.equal(e.status, Status.E_HEADER);
  assert.equal(e.message, "the code string's header was not made by a writer");
});

test(`round trips over generated texts and times (seed ${seed})`, () => {
  const random = generator(seed);
  const lo = Date.UTC(1601, 0, 1), hi = Date.UTC(30827, 11, 31, 23, 58);
  for (let n = 0; n < 500; ++n) {
    const bytes = Uint8Array.from({ length: Math.floor(random() * 74) }, () => 1 + Math.floor(random() * 255));
    const when = lo + Math.floor(random() * (hi - lo));
    const context = `seed ${seed}, case ${n}`;
    let code;
    try {
      code = encrypt(bytes, { at: when });
    } catch (e) {
      // A text that no millisecond of the minute carries; the first at least does not.
      assert.ok(e instanceof ValdrinError && e.status === Status.E_NOT_CARRIED, `${context}: ${e}`);
      throwsStatus(() => encrypt(bytes, { at: when, exact: true }), Status.E_NOT_CARRIED);
      continue;
    }
    assert.equal(code.length, 39 + 3 * bytes.length, context);
    assert.deepEqual(decryptBytes(code), bytes, context);
    assert.equal(check(code).status, Status.OK, context);
    assert.ok(inspect(code).readings.some((d) => d.getTime() >= when && d.getTime() <= when + 60000), context);
  }
});
