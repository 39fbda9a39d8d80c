// SPDX-License-Identifier: MIT
// The shared code vectors (tests/vectors.txt) and wording table
// (tests/wording.txt), copied beside this file by the build: the rows for
// this build's settings.
import { existsSync, readFileSync } from 'node:fs';

const here = new URL('.', import.meta.url);
export const settings = JSON.parse(readFileSync(new URL('settings.json', here), 'utf8'));

// '\\' is a backslash and '\xHH' a byte; every other character stands for itself.
export function unescape(field) {
  const bytes = [];
  for (let i = 0; i < field.length; ++i) {
    if (field[i] !== '\\') {
      bytes.push(field.charCodeAt(i));
    } else if (field[i + 1] === '\\') {
      bytes.push(0x5c);
      i += 1;
    } else if (field[i + 1] === 'x' && /^[0-9a-f]{2}$/.test(field.slice(i + 2, i + 4))) {
      bytes.push(parseInt(field.slice(i + 2, i + 4), 16));
      i += 3;
    } else {
      throw new Error(`bad escape in vector field '${field}'`);
    }
  }
  return Uint8Array.from(bytes);
}

export const latin1 = (bytes) => String.fromCharCode(...bytes);

// A reading YYYY-MM-DDTHH:MM:SS.mmmZ; null when it is no time a Date holds
// with exactly these fields (month 13, hour 24...).
export function reading(text) {
  const m = /^(\d{4,5})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d{3})Z$/.exec(text);
  if (!m) return null;
  const f = m.slice(1).map(Number);
  const d = new Date(0);
  d.setUTCFullYear(f[0], f[1] - 1, f[2]);
  d.setUTCHours(f[3], f[4], f[5], f[6]);
  const back = [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate(), d.getUTCHours(),
                d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds()];
  return back.every((v, i) => v === f[i]) ? d : null;
}

// The rows of a table of the shared format, by kind, each with its line.
function load(name, kinds) {
  const rows = Object.fromEntries(Object.entries(kinds).map(([k, width]) => [k, Object.assign([], { width })]));
  let current = null;
  const lines = readFileSync(new URL(name, here), 'latin1').split('\n');
  lines.forEach((line, i) => {
    if (line === '' || line.startsWith('#')) return;
    const [kind, ...fields] = line.split('\t');
    if (kind === 'settings') {
      const [alphabet, key, multiplier, addend] = fields;
      current = alphabet === settings.alphabet && Number(key) === settings.key &&
                Number(multiplier) === settings.multiplier && Number(addend) === settings.addend;
      return;
    }
    if (current === null) throw new Error(`${name}:${i + 1}: a row before any settings`);
    if (!current) return;
    if (!(kind in rows) || fields.length !== rows[kind].width)
      throw new Error(`${name}:${i + 1}: unknown row '${line}'`);
    rows[kind].push({ line: i + 1, fields });
  });
  return rows;
}

export const vectors = load('vectors.txt', { encrypt: 3, refuse: 3, decrypt: 3 });
// The wording table, or null in a tree that has none.
export const wording = existsSync(new URL('wording.txt', here)) ? load('wording.txt', { explain: 2 }) : null;
