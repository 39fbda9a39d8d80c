// SPDX-License-Identifier: MIT
// The shared table of pasted lines (tests/pasted.txt, copied beside this
// file by the build; its format is at its top): its cases, the seeded
// device IDs they wrap, the text of every case for every code, and what a
// case expects of its records. The package's tests and the page's browser
// tests read it the same way.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

function generator(s) {
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t ^= t + Math.imul(t ^ (t >>> 7), 61 | t);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Device IDs of the common families, hexadecimal fields drawn from the seed.
export function deviceIds(count, seed) {
  const rng = generator(seed);
  const hex = (n) => Array.from({ length: n }, () => '0123456789ABCDEF'[Math.floor(rng() * 16)]).join('');
  const families = [
    () => `PCI\\VEN_${hex(4)}&DEV_${hex(4)}&SUBSYS_${hex(8)}&REV_${hex(2)}`,
    () => `PCI\\VEN_${hex(4)}&DEV_${hex(4)}`,
    () => `USB\\VID_${hex(4)}&PID_${hex(4)}&MI_0${Math.floor(rng() * 8)}`,
    () => `USB\\VID_${hex(4)}&PID_${hex(4)}\\${hex(12).toLowerCase()}`,
    () => `HID\\VID_${hex(4)}&PID_${hex(4)}&Col0${1 + Math.floor(rng() * 5)}`,
    () => `ACPI\\PNP${hex(4)}`,
    () => `HDAUDIO\\FUNC_01&VEN_${hex(4)}&DEV_${hex(4)}&SUBSYS_${hex(8)}&REV_${hex(4)}`,
  ];
  return Array.from({ length: count }, (_, i) => families[i % families.length]());
}

// tests/pasted.txt: case TAB name TAB input TAB expected; its input escaped
// (\\, \xHH, \n, \r, \t) with the placeholders {code}, {code:A:B},
// {code|X=Y} and {id}.
const bytesOf = (s) => Buffer.from(s, 'latin1');
function unescape(field) {
  return field.replace(/\\(\\|x[0-9A-Fa-f]{2}|n|r|t)/g,
                       (_, e) => ({ '\\': '\\', n: '\n', r: '\r', t: '\t' })[e] ??
                                 String.fromCharCode(parseInt(e.slice(1), 16)));
}
function expand(template, code, id) {
  let out = '';
  let at = 0;
  for (const m of template.matchAll(/\{(?:code(?::(\d+))?(?::(\d+))?(?:\|(.)=([^}]*))?|(id))\}/g)) {
    out += unescape(template.slice(at, m.index));
    at = m.index + m[0].length;
    if (m[5]) {
      out += id;
      continue;
    }
    let piece = code.slice(Number(m[1] ?? 0), m[2] === undefined ? undefined : Number(m[2]));
    if (m[3] !== undefined) piece = piece.split(m[3]).join(unescape(m[4]));
    out += piece;
  }
  return bytesOf(out + unescape(template.slice(at)));
}
export const cases = readFileSync(new URL('pasted.txt', import.meta.url)).toString('latin1').split('\n').flatMap((line, n) => {
  if (line === '' || line.startsWith('#')) return [];
  const fields = line.split('\t');
  assert.ok(fields.length === 4 && fields[0] === 'case', `pasted.txt:${n + 1}: not a case`);
  const expected = Object.fromEntries(fields[3].split(' ').filter(Boolean).map((e) => e.split(/=(.*)/s, 2)));
  return [{ name: fields[1], input: fields[2], expected }];
});

// What a case expects of the records of its input (the first one's members).
export function judge(c, id, records) {
  const e = c.expected;
  if (e.items !== undefined) assert.equal(records.length, Number(e.items), 'items');
  if (records.length === 0) return;
  const r = records[0];
  if (e.ok !== undefined) assert.equal(r.ok, e.ok === 'true', 'ok');
  if (e.status !== undefined) assert.equal(r.status, Number(e.status), 'status');
  if (e.text !== undefined) assert.equal(r.text_hex, Buffer.from(id).toString('hex'), 'text');
  if (e.lines !== undefined) assert.equal((r.lines ?? [r.line]).length, Number(e.lines), 'lines');
  if (e.changes !== undefined) assert.equal((r.changes ?? []).length, Number(e.changes), 'changes');
  if (e.kinds !== undefined) assert.deepEqual((r.changes ?? []).map((k) => k.kind), e.kinds.split(','), 'kinds');
}


// Every case for every code in one text, a blank line after each so that no
// instance reads on into the next: the text's bytes, and each instance's
// case, ID and lines (first to end - 1, from 1).
export function pastedText(ids, codes, keep = () => true) {
  const parts = [];
  const instances = [];
  let line = 1;
  for (const c of cases) {
    ids.forEach((id, k) => {
      if (codes[k].length <= Number(c.expected.min ?? 0)) return;
      const body = expand(c.input, codes[k], id);
      if (!keep(body)) return;
      const lines = body.filter((b) => b === 10).length + 1;
      instances.push({ c, id, first: line, end: line + lines });
      parts.push(body, Uint8Array.of(10, 10));
      line += lines + 1;
    });
  }
  return { text: Buffer.concat(parts), instances };
}
