// SPDX-License-Identifier: MIT
// Lines as people paste them, through the package: the shared table of
// pasted lines (pasted.txt) over the codes of seeded device IDs, each case's
// expected members, and every record equal member by member to the one
// `valdrin decrypt --json` writes for the same text (VALDRIN_CLI names the
// tool; without it the table alone is held). Then the translation itself:
// the package's tables against valdrin.h, bytes and strings, options.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { test } from 'node:test';

import { Status, ValdrinError, encrypt, readLine, readLines, record } from '../index.js';
import { deviceIds, judge, pastedText } from './pasted.js';

const here = new URL('.', import.meta.url);
const read = (name) => readFileSync(new URL(name, here));
const NOW = Date.parse('2024-05-17T14:00:00Z');
const MADE = Date.parse('2024-05-17T13:45:30.600Z');

// The seed of the generated IDs: VALDRIN_SEED when set, else a fixed one.
const seed = Number(process.env.VALDRIN_SEED ?? 20240517) >>> 0;
console.log(`seed VALDRIN_SEED=${seed}`);

test('the table of pasted lines: each case as it expects, every record as the tool writes it', (t) => {
  const ids = deviceIds(14, seed);
  const { text, instances } = pastedText(ids, ids.map((id) => encrypt(id, { at: MADE })));
  const items = readLines(text, { now: NOW });
  const records = items.filter((i) => i.record !== null).map((i) => i.record);
  // Each item's verdict and record are of one reading.
  for (const { verdict, record: r } of items) {
    assert.equal(r === null, verdict.blank);
    if (r !== null) assert.equal(r.ok, verdict.ok);
  }
  const byLine = new Map(records.map((r) => [r.line, r]));
  for (const { c, id, first, end } of instances) {
    const mine = [];
    for (let n = first; n < end; ++n) if (byLine.has(n)) mine.push(byLine.get(n));
    try {
      judge(c, id, mine);
    } catch (e) {
      e.message = `${c.name} (${id}): ${e.message}; ${JSON.stringify(mine[0])}`;
      throw e;
    }
  }
  const cli = process.env.VALDRIN_CLI;
  if (!cli || !existsSync(cli)) {
    t.diagnostic(`no native tool at VALDRIN_CLI (${cli}): the records are held to the table alone`);
  } else {
    const run = spawnSync(cli, ['decrypt', '--json', '--now', new Date(NOW).toISOString()],
                          { input: text, maxBuffer: 1 << 28 });
    // Exit status 1: some lines are refused, as the table means them to be.
    assert.equal(run.status, 1, run.stderr.toString());
    const tool = run.stdout.toString('utf8').split('\n').slice(0, -1).map((l) => JSON.parse(l));
    assert.equal(records.length, tool.length, 'as many records as the tool writes');
    records.forEach((r, k) => assert.deepEqual(r, tool[k], `record ${k + 1}`));
  }
});

test('the package\'s tables are the header\'s: statuses, fields, edits, change kinds', () => {
  const header = read('valdrin.h').toString();
  const values = (prefix) => [...header.matchAll(new RegExp(`VALDRIN_${prefix}([A-Z_]+) = (-?\\d+)`, 'g'))]
    .map((m) => [m[1], Number(m[2])]);
  // OK and the error statuses.
  const fromHeader = Object.fromEntries([...header.matchAll(/VALDRIN_(OK|E_[A-Z_]+) = (-?\d+)/g)]
    .map((m) => [m[1], Number(m[2])]));
  assert.ok(Object.keys(fromHeader).length > 10);
  assert.deepEqual({ ...Status }, fromHeader);
  const types = read('../index.d.cts').toString();
  const declared = types.match(/const Status: Readonly<\{([^}]*)\}>/)[1];
  assert.deepEqual(Object.fromEntries([...declared.matchAll(/(\w+): (-?\d+);/g)].map((m) => [m[1], Number(m[2])])),
                   fromHeader);
  // The names the package gives each value of an enumeration: its lists in
  // index.cjs (index 0 is none) and its types' unions, against the header.
  const source = read('../index.cjs').toString();
  for (const [list, union, prefix] of [['kFields', 'Field', 'FIELD_'], ['kEdits', 'Edit', 'EDIT_'],
                                       ['kChanges', 'ChangeKind', 'CHANGE_']]) {
    const names = JSON.parse(source.match(new RegExp(`const ${list} = (\\[[^\\]]*\\])`))[1].replace(/'/g, '"'));
    const wanted = [null];
    for (const [name, value] of values(prefix)) if (value > 0) wanted[value] = name.toLowerCase();
    assert.deepEqual(names, wanted, list);
    const members = types.match(new RegExp(`type ${union} = ([^;]*);`))[1].match(/'[a-z]+'/g)
      .map((s) => s.slice(1, -1));
    assert.deepEqual(members, wanted.slice(1), union);
  }
  // The read flags and the layout sizes the package relies on.
  const flags = Object.fromEntries(values('READ_').map(([n, v]) => [n, v]));
  assert.deepEqual(JSON.parse(source.match(/const kRead = Object\.freeze\((\{[^}]*\})\)/)[1]
    .replace(/(\w+):/g, '"$1":')), flags);
  for (const [name, macro] of [['kLineMax', 'LINE_MAX'], ['kRecordSize', 'RECORD_SIZE'],
                               ['kChangesMax', 'CHANGES_MAX'], ['kVerdictSuggestions', 'VERDICT_SUGGESTIONS']])
    assert.equal(Number(source.match(new RegExp(`const ${name} = (\\d+);`))[1]),
                 Number(header.match(new RegExp(`#define VALDRIN_${macro} (\\d+)`))[1]), name);
});

const id = 'USB\\VID_046D&PID_C52B&MI_00';
const code = encrypt(id, { at: MADE });

test('a line as a string is its UTF-8, as bytes is itself: the same verdict, places in characters and bytes', () => {
  const line = `\u201c${code}\u201d`;
  const fromString = readLine(line, { now: NOW });
  assert.deepEqual(readLine(new TextEncoder().encode(line), { now: NOW }), fromString);
  assert.ok(fromString.ok && fromString.text === id);
  assert.deepEqual(fromString.changes.map((c) => [c.kind, c.character, c.byte, c.codePoint]),
                   [['cut', 1, 1, 0x201c], ['cut', code.length + 2, code.length + 4, 0x201d]]);
  assert.equal(fromString.lineCharacter, 2);
  assert.equal(fromString.lineByte, 4);
  assert.ok(fromString.note.length > 0);
  assert.equal(fromString.likely.reading.getTime(), MADE);
});

test('no stand-in bytes: a zero byte, a character past U+00FF, a lone surrogate are named where they are', () => {
  for (const [line, character, byte] of [
    [`${code.slice(0, 50)}\u0000${code.slice(51)}`, 51, 51],
    [`${code.slice(0, 50)}\u4e2d${code.slice(51)}`, 51, 51],
    [`${code.slice(0, 50)}\ud800${code.slice(51)}`, 51, 51],
    [`\u00a0${code.slice(0, 50)}\u00e9${code.slice(51)}`, 52, 53],
  ]) {
    const v = readLine(line, { likely: false });
    assert.equal(v.status, Status.E_SYMBOL, JSON.stringify(line.slice(0, 60)));
    assert.equal(v.ok, false);
    assert.equal(v.lineCharacter, character);
    assert.equal(v.lineByte, byte);
    assert.ok(v.sentence.length > 0);
  }
});

test('options: strict refuses a line that needed cleaning, likely is asked for, errors name the option', () => {
  const quoted = `"${code}"`;
  assert.equal(readLine(quoted).ok, true);
  const strict = readLine(quoted, { strict: true });
  assert.ok(!strict.ok && strict.refused && strict.sentence.length > 0);
  assert.equal(readLine(code, { likely: false }).likely, undefined);
  assert.equal(readLine(code, { now: new Date(NOW) }).likely.reading.getTime(), MADE);
  assert.throws(() => readLine(code, { strict: 'yes' }), TypeError);
  assert.throws(() => readLine(42), TypeError);
  assert.throws(() => readLine(code, { now: 'today' }), TypeError);
  const status = (s) => (e) => e instanceof ValdrinError && e.status === s;
  assert.throws(() => readLine(code, { now: new Date(NaN) }), status(Status.E_CLOCK));
  assert.throws(() => record(code, { number: 0 }), TypeError);
  assert.throws(() => record(code, { name: 'Line' }), status(Status.E_ARGUMENT));
});

test('records: the library\'s object, named as asked; null for a blank line', () => {
  const { line, ...plain } = record(code, { now: NOW });
  const { argument, ...named } = record(code, { now: NOW, name: 'argument', number: 3 });
  assert.equal(line, 1);
  assert.equal(argument, 3);
  assert.deepEqual(named, plain);
  assert.equal(record(' \t\u00a0'), null);
  assert.equal(Object.keys(record(code, { name: null, likely: false }))[0], 'ok');
});

test('readLines: blank lines, wrapped codes, CRLF, a long line, a text that spans many chunks', () => {
  const long = '_'.repeat(5000);
  const text = `\ufeff${code}\r\n\r\n${code.slice(0, 40)}\n${code.slice(40)}\n${long}\n${code}`;
  const items = readLines(text, { now: NOW });
  assert.deepEqual(items.map((i) => [i.line, i.verdict.blank, i.verdict.ok, i.verdict.lines]),
                   [[1, false, true, 1], [2, true, false, 1], [3, false, true, 2], [5, false, false, 1],
                    [6, false, true, 1]]);
  assert.equal(items[0].verdict.changes.length, 0, 'the mark that starts a text is no change to its first line');
  assert.deepEqual(items[2].record.lines, [3, 4]);
  assert.equal(items[3].verdict.status, Status.E_LINE_LENGTH);
  assert.match(items[3].record.error, /\b5000 bytes/);
  // Items across the module's chunks of text are those of each line alone.
  const many = Array.from({ length: 2000 }, (_, k) => (k % 3 === 2 ? '' : `"${code}"`)).join('\n');
  const all = readLines(many, { likely: false });
  assert.equal(all.length, 2000);
  const one = readLine(`"${code}"`, { likely: false });
  all.forEach((item, k) => {
    assert.equal(item.line, k + 1);
    assert.equal(item.verdict.blank, k % 3 === 2, `line ${k + 1}`);
    if (!item.verdict.blank) assert.deepEqual(item.verdict, { ...one, ended: k + 1 < all.length }, `line ${k + 1}`);
  });
  assert.deepEqual(readLines(''), []);
  // The verdicts alone: the same verdicts, no records.
  const bare = readLines(text, { now: NOW, record: false });
  assert.deepEqual(bare.map((i) => [i.line, i.verdict, i.record]), items.map((i) => [i.line, i.verdict, null]));
  assert.throws(() => readLines(text, { record: 1 }), TypeError);
});
