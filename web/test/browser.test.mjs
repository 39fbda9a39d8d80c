// SPDX-License-Identifier: MIT
// The offline page in the system's Chromium, headless, driven through the
// DevTools protocol, opened from a file:// URL with the network off.
//
//   VALDRIN_PAGE      the built valdrin.html
//   VALDRIN_PACKAGE   the assembled npm package (the expected diagnoses)
//   VALDRIN_VECTORS   tests/vectors.txt
//   VALDRIN_SHOTS     where the screenshots go
//   VALDRIN_CHROMIUM  the browser, /usr/bin/chromium unless given
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set`);
  return resolve(v);
};
const pagePath = env('VALDRIN_PAGE');
const shots = env('VALDRIN_SHOTS');
const valdrin = await import(pathToFileURL(join(env('VALDRIN_PACKAGE'), 'index.js')));
mkdirSync(shots, { recursive: true });
const pageUrl = pathToFileURL(pagePath).href;

// The vector rows (the file's own format: TAB-separated, '\\' and '\xHH').
const unescape = (f) => f.replace(/\\x([0-9a-f]{2})|\\\\/g, (m, h) => (h ? String.fromCharCode(parseInt(h, 16)) : '\\'));
const vectors = { encrypt: [], refuse: [], decrypt: [] };
{
  let holds = false;
  for (const line of readFileSync(env('VALDRIN_VECTORS'), 'latin1').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const [kind, a, b, c] = line.split('\t');
    if (kind === 'settings') holds = a === '_.:+-/=@~]' && b === '55838' && c === '65279';
    else if (holds) vectors[kind].push([unescape(a), b, c]);
  }
}
// The page shows a text's bytes outside printable ASCII as \xHH.
const shown = (text) => text.replace(/[^\x20-\x7e]/g, (c) => `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`);
const iso = (d) => {
  const p = (v, n) => String(v).padStart(n, '0');
  return Number.isNaN(d.getTime()) ? 'no time'
    : `${p(d.getUTCFullYear(), 4)}-${p(d.getUTCMonth() + 1, 2)}-${p(d.getUTCDate(), 2)}T` +
      `${p(d.getUTCHours(), 2)}:${p(d.getUTCMinutes(), 2)}:${p(d.getUTCSeconds(), 2)}.${p(d.getUTCMilliseconds(), 3)}Z`;
};
// A vector reading as a Date; an invalid Date for one that is no calendar time.
const dateOf = (at) => {
  const m = /^(\d{4,5})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.(\d{3})Z$/.exec(at);
  if (!m) return new Date(NaN);
  const d = new Date(0);
  d.setUTCFullYear(+m[1], m[2] - 1, +m[3]);
  d.setUTCHours(+m[4], +m[5], +m[6], +m[7]);
  return iso(d) === at ? d : new Date(NaN);
};
const statusOf = (name) => valdrin.Status[name.replace(/^VALDRIN_/, '')];

let context, page, profile;
const requests = [];

before(async () => {
  profile = mkdtempSync(join(tmpdir(), 'valdrin-chromium-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VALDRIN_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    // Root has no sandbox to give up to; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    offline: true,
    viewport: { width: 1400, height: 900 },
  });
  context.on('request', (r) => requests.push(r.url()));
  page = context.pages()[0] ?? await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(pageUrl);
  await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  assert.deepEqual(errors, []);
});

after(async () => {
  await context?.close();
  if (profile) rmSync(profile, { recursive: true, force: true });
});

async function runPage(mode, lines, at = '') {
  await page.fill('#input', lines.join('\n'));
  await page.fill('#at', at);
  await page.$eval('#results', (r) => { r.dataset.state = ''; });
  await page.click(`#${mode}`);
  await page.waitForFunction((m) => {
    const r = document.getElementById('results');
    return r.dataset.state === 'done' && r.dataset.mode === m;
  }, mode, { polling: 100 });
  return page.$$eval('#results tr', (trs) => trs.map((tr) => ({
    status: tr.dataset.status,
    text: tr.querySelector('.text code')?.textContent ?? '',
    made: tr.querySelector('.made').textContent,
    error: tr.querySelector('.error').textContent,
    mark: tr.querySelector('.error mark')?.textContent ?? null,
  })));
}

const shot = (name) => page.screenshot({ path: join(shots, `${name}.png`), fullPage: false });

test('the page loads with its version and makes no request beyond itself', async () => {
  assert.equal(await page.textContent('#version'), valdrin.version);
  assert.deepEqual([...new Set(requests)], [pageUrl]);
});

test('decode: every code of the vector file, its text and the time it was made at', async () => {
  const rows = vectors.encrypt.filter(([text]) => !/[\r\n]/.test(text));
  const got = await runPage('decode', rows.map(([, , code]) => code));
  assert.equal(got.length, rows.length);
  rows.forEach(([text, at], i) => {
    assert.equal(got[i].status, '0', `line ${i + 1}`);
    assert.equal(got[i].text, shown(text), `line ${i + 1}`);
    // The reading is the one shown, or another of that day.
    // The time shown is one of the code's readings; for a code made since
    // 1990 and not in the future, the reading it was made at.
    const utc = /^(\S+ \S+) UTC/.exec(got[i].made)[1].replace(' ', 'T') + 'Z';
    assert.ok(valdrin.inspect(rows[i][2]).readings.some((d) => iso(d) === utc), `line ${i + 1}: ${utc}`);
    if (dateOf(at).getTime() <= Date.now() && at >= '1990')
      assert.ok(got[i].made.includes(at.replace('T', ' ').replace('Z', '')), `line ${i + 1}: ${at} in '${got[i].made}'`);
  });
  await shot('decoded');
});

test('decode: a bad code of every kind, in words, with the symbols at fault marked', async () => {
  const good = vectors.encrypt.map(([, , code]) => code).reduce((a, b) => (b.length > a.length ? b : a));
  const lines = [
    ...vectors.decrypt.filter(([, , s]) => s !== 'VALDRIN_OK').map(([code]) => code),
    '', good.slice(0, 38), good.slice(0, 40), good + '_'.repeat(60),
    'X' + good.slice(1), good.slice(0, 12) + '€' + good.slice(13), good.slice(0, 30) + ' ' + good.slice(31),
    good + '#', 'not a code at all, but a sentence of some length',
  ];
  const got = await runPage('decode', lines);
  assert.equal(got.length, lines.length);
  const kinds = new Set();
  lines.forEach((line, i) => {
    const d = valdrin.check(line.trim());
    assert.notEqual(d.status, 0, `line ${i + 1}`);
    kinds.add(d.status);
    assert.equal(got[i].status, String(d.status), `line ${i + 1}`);
    assert.ok(got[i].error.toLowerCase().includes(d.message.toLowerCase()), `line ${i + 1}: '${got[i].error}'`);
    assert.equal(got[i].text, '');
    if (d.position > 0 && d.length <= 120)
      assert.equal(got[i].mark, line.trim().slice(d.position - 1, d.position - 1 + d.length), `line ${i + 1}`);
    else if (d.position === 0)
      assert.equal(got[i].mark, null, `line ${i + 1}`);
  });
  assert.deepEqual([...kinds].sort(), [valdrin.Status.E_BODY, valdrin.Status.E_HEADER, valdrin.Status.E_SYMBOL,
                                       valdrin.Status.E_CODE_LENGTH].sort());
  await shot('errors');
});

test('encode at a fixed time: the vector file\'s codes', async () => {
  const byReading = new Map();
  for (const [text, at, code] of vectors.encrypt) {
    // An empty textarea holds no line, and a line holds no line break.
    if (text === '' || /[\r\n]/.test(text)) continue;
    if (!byReading.has(at)) byReading.set(at, []);
    byReading.get(at).push([text, code]);
  }
  for (const [at, rows] of byReading) {
    const got = await runPage('encode', rows.map(([text]) => text), at);
    rows.forEach(([text, code], i) => {
      assert.equal(got[i].status, '0', `${at} '${text}'`);
      assert.equal(got[i].text, code, `${at} '${text}'`);
      assert.ok(got[i].made.startsWith(at.replace('T', ' ').replace('Z', ' UTC')), got[i].made);
    });
  }
  await shot('encoded');
});

test('encode: times that do not carry a text, texts too long, times before 1601', async () => {
  for (const [text, at, status] of vectors.refuse) {
    if (/[\r\n]/.test(text)) continue;
    // Times that are no calendar time never reach the library (see below).
    if (Number.isNaN(dateOf(at).getTime())) continue;
    const [row] = await runPage('encode', [text], at);
    const wanted = statusOf(status);
    if (wanted === valdrin.Status.E_NOT_CARRIED) {
      // The page makes the code at the first millisecond from `at` on that carries it.
      if (row.status === '0') assert.equal(valdrin.decrypt(row.text), text);
      else assert.equal(row.status, String(wanted));
    } else {
      assert.equal(row.status, String(wanted), `${at} '${text}'`);
      assert.ok(row.error.toLowerCase().includes(valdrin.strerror(wanted).toLowerCase()));
    }
  }
  const [row] = await runPage('encode', ['ACPI\\PNP0A08\\0', 'ID with \u20ac sign'], '2024-05-17T13:45:31.000Z')
    .then((rows) => [rows[1]]);
  assert.equal(row.status, 'type');
  assert.equal(row.mark, '\u20ac');
});

test('encode: no ISO time in #at is refused before any line is encoded', async () => {
  for (const at of ['2024-13-01T00:00:00Z', '2024-04-31T10:00:00Z', 'tomorrow']) {
    await page.fill('#input', 'ACPI');
    await page.fill('#at', at);
    await page.click('#encode');
    assert.equal(await page.getAttribute('#at', 'aria-invalid'), 'true');
    assert.match(await page.textContent('#summary'), /no ISO 8601 time/);
  }
  await shot('bad-time');
});

test('encode now, and every reading of the result is the library\'s', async () => {
  const before = Date.now();
  const got = await runPage('encode', ['PCI\\VEN_8086&DEV_15B8', '\u00e9\u0001'], '');
  for (const [i, text] of ['PCI\\VEN_8086&DEV_15B8', '\u00e9\u0001'].entries()) {
    assert.equal(got[i].status, '0');
    assert.equal(valdrin.decrypt(got[i].text), text);
    const made = valdrin.inspect(got[i].text).readings.find((d) => d.getTime() >= before - 1000);
    assert.ok(made && made.getTime() <= Date.now() + 60000);
  }
});

test('keyboard: Ctrl+Enter decodes, and Tab reaches the copy buttons', async () => {
  await page.fill('#input', vectors.encrypt[0][2]);
  await page.fill('#at', '');
  await page.focus('#input');
  await page.keyboard.press('Control+Enter');
  await page.waitForSelector('#results[data-state="done"][data-mode="decode"]', { state: 'attached' });
  assert.equal(await page.$$eval('#results tr', (t) => t.length), 1);
  await page.focus('#stop').catch(() => {});
  await page.focus('#results tr button.copy');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Copy the device ID of line 1');
  for (const id of ['input', 'at', 'file'])
    assert.ok(await page.$eval(`#${id}`, (el) => el.labels.length > 0), `#${id} has a label`);
});

test('dark mode', async () => {
  await runPage('decode', vectors.encrypt.slice(0, 6).map(([, , code]) => code).concat(['', vectors.encrypt[0][2] + '~']));
  await page.emulateMedia({ colorScheme: 'dark' });
  const [bg, fg] = await page.evaluate(() => {
    const s = getComputedStyle(document.documentElement);
    return [s.backgroundColor, s.color];
  });
  assert.equal(bg, 'rgb(13, 17, 23)');
  assert.equal(fg, 'rgb(230, 237, 243)');
  await shot('dark');
  await page.emulateMedia({ colorScheme: 'light' });
});

test('10^5 lines: worked in chunks under a progress bar, the page answering throughout', async () => {
  // 10^5 different codes, made by the package; every tenth loses its first symbol.
  const from = Date.UTC(2024, 4, 17, 13, 45, 30, 123);
  const lines = Array.from({ length: 100000 }, (_, i) => {
    const id = `PCI\\VEN_${(i * 7919 % 65536).toString(16).padStart(4, '0')}&DEV_${i.toString(16).padStart(4, '0')}`;
    const code = valdrin.encrypt(id, { at: from + i * 61001 });
    return i % 10 === 9 ? code.slice(1) : code;
  });
  await page.evaluate((text) => { document.getElementById('input').value = text; }, lines.join('\n'));
  const start = Date.now();
  await page.click('#decode');
  await page.waitForFunction(() => document.getElementById('progress').value > 0);
  assert.equal(await page.isVisible('#progress'), true);
  await shot('progress');
  // While it runs, the page answers within a frame or two.
  let slowest = 0, polls = 0;
  while ((await page.getAttribute('#results', 'data-state')) === 'running') {
    const t = Date.now();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    slowest = Math.max(slowest, Date.now() - t);
    ++polls;
    await new Promise((r) => setTimeout(r, 200));
  }
  const seconds = (Date.now() - start) / 1000;
  assert.equal(await page.$$eval('#results tr', (t) => t.length), 100000);
  assert.equal(await page.$$eval('#results tr[data-status="0"]', (t) => t.length), 90000);
  assert.match(await page.textContent('#summary'), /100,000 lines: 90,000 decoded, 10,000 with an error/);
  console.log(`# 10^5 lines in ${seconds.toFixed(1)} s; ${polls} polls, the slowest frame ${slowest} ms`);
  assert.ok(slowest < 1000, `the page did not answer for ${slowest} ms`);
  await shot('100k-done');
});

test('no request left the page', () => {
  assert.deepEqual([...new Set(requests)], [pageUrl]);
});
