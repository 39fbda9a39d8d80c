// SPDX-License-Identifier: MIT
// An ES module of a project that installed the packed tarball imports it by
// its name.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

import { Status, ValdrinError, check, decrypt, encrypt, inspect, version } from 'valdrin';

const where = createRequire(import.meta.url).resolve('valdrin');
assert.ok(where.includes('/node_modules/valdrin/'), where);
const id = 'PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00';
const at = new Date('2024-05-17T13:45:31.000Z');
const code = encrypt(id, { at });
assert.equal(decrypt(code), id);
assert.ok(inspect(code).readings.some((d) => d >= at));
assert.equal(check(code.slice(0, 40)).status, Status.E_CODE_LENGTH);
assert.throws(() => decrypt('nonsense'), ValdrinError);
console.log(`valdrin ${version} from ${where}: ${id} -> ${code}`);
