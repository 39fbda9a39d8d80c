// SPDX-License-Identifier: MIT
// A CommonJS program that installed the packed tarball requires it by its
// name, and gets the instance an ES module importing it gets.
'use strict';
const assert = require('node:assert/strict');

const valdrin = require('valdrin');
const { Status, ValdrinError, check, decrypt, encrypt, inspect, version } = valdrin;

const where = require.resolve('valdrin');
assert.ok(where.endsWith('/node_modules/valdrin/index.cjs'), where);
const id = 'USB\\VID_046D&PID_C52B&MI_00';
const at = new Date('2024-05-17T13:45:31.000Z');
const code = encrypt(id, { at });
assert.equal(decrypt(code), id);
assert.ok(inspect(code).readings.some((d) => d >= at));
assert.equal(check(code.slice(0, 40)).status, Status.E_CODE_LENGTH);
assert.throws(() => decrypt('nonsense'), ValdrinError);
import('valdrin').then((esm) => {
  assert.equal(esm.default, valdrin);
  assert.equal(esm.ValdrinError, ValdrinError);
  console.log(`valdrin ${version} (${valdrin.wasmBuild}) required from ${where}: ${id} -> ${code}`);
});
