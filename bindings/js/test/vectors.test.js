// SPDX-License-Identifier: MIT
// The package against the shared code vectors, each row both ways.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Status, ValdrinError, check, decode, decrypt, decryptBytes, encrypt, explain, inspect } from '../index.js';
import { latin1, reading, unescape, vectors } from './vectors.js';

const statusOf = (name) => {
  const s = Status[name.replace(/^VALDRIN_/, '')];
  assert.ok(s !== undefined, `unknown status ${name}`);
  return s;
};
const throwsStatus = (fn, status) =>
  assert.throws(fn, (e) => e instanceof ValdrinError && e.status === status, `expected status ${status}`);

test('the vector file has rows of every kind for this build', () => {
  for (const kind of ['encrypt', 'refuse', 'decrypt'])
    assert.ok(vectors[kind].length > 0, `no ${kind} rows`);
});

test('encrypt rows: the code at the reading, and back', () => {
  for (const { line, fields: [textField, at, code] } of vectors.encrypt) {
    const bytes = unescape(textField);
    const when = reading(at);
    assert.ok(when, `line ${line}: reading ${at}`);
    assert.equal(encrypt(bytes, { at: when, exact: true }), code, `line ${line}`);
    // The reading carries the text, so it is the first from itself on.
    assert.equal(encrypt(bytes, { at: when }), code, `line ${line}`);
    assert.equal(encrypt(latin1(bytes), { at: when.getTime() }), code, `line ${line}`);
    assert.deepEqual(decryptBytes(code), bytes, `line ${line}`);
    assert.equal(decrypt(code), latin1(bytes), `line ${line}`);
    const header = inspect(code);
    assert.ok(header.readings.some((d) => d.getTime() === when.getTime()), `line ${line}: ${at} among the readings`);
    assert.deepEqual(check(code), { status: 0, message: 'success', field: null, position: 0, length: 0 });
  }
});

test('refuse rows: the status at the reading; without exact, a later reading', () => {
  for (const { line, fields: [textField, at, statusName] } of vectors.refuse) {
    const bytes = unescape(textField);
    const status = statusOf(statusName);
    const when = reading(at);
    if (when === null) {
      // Month 13, hour 24...: no Date holds it, so it cannot be passed at all.
      assert.equal(status, Status.E_CLOCK, `line ${line}`);
      continue;
    }
    throwsStatus(() => encrypt(bytes, { at: when, exact: true }), status);
    if (status !== Status.E_NOT_CARRIED) {
      throwsStatus(() => encrypt(bytes, { at: when }), status);
      continue;
    }
    const t = when.getTime();
    let code;
    try {
      code = encrypt(bytes, { at: when });
    } catch (e) {
      // Only when no millisecond of the minute from the reading on carries it.
      assert.ok(e instanceof ValdrinError && e.status === Status.E_NOT_CARRIED, `line ${line}: ${e}`);
      for (let ms = t; ms <= t + 60000; ++ms)
        throwsStatus(() => encrypt(bytes, { at: ms, exact: true }), Status.E_NOT_CARRIED);
      continue;
    }
    assert.deepEqual(decryptBytes(code), bytes, `line ${line}`);
    assert.ok(inspect(code).readings.some((d) => d.getTime() > t && d.getTime() <= t + 60000),
              `line ${line}: made within a minute after ${at}`);
  }
});

test('decrypt rows: the text or the status, and the same status from check', () => {
  for (const { line, fields: [codeField, textField, statusName] } of vectors.decrypt) {
    const code = latin1(unescape(codeField));
    const status = statusOf(statusName);
    const d = check(code);
    assert.equal(d.status, status, `line ${line}`);
    if (status === Status.OK) {
      assert.deepEqual(decryptBytes(code), unescape(textField), `line ${line}`);
      assert.equal(decode(code).text, latin1(unescape(textField)), `line ${line}`);
    } else {
      throwsStatus(() => decryptBytes(code), status);
      // The error carries the library's sentence and check's diagnosis.
      assert.throws(() => decrypt(code), (e) => e.status === status && e.message === explain(code) &&
                    e.field === d.field && e.position === d.position && e.length === d.length, `line ${line}`);
      // inspect reads the header only.
      if (status === Status.E_BODY) inspect(code);
      else throwsStatus(() => inspect(code), status);
    }
  }
});
