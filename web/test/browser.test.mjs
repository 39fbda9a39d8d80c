// SPDX-License-Identifier: MIT
// The offline page in the system's Chromium, headless, driven through the
// DevTools protocol, opened from a file:// URL with the network off.
//
//   VALDRIN_PAGE      the built valdrin.html
//   VALDRIN_PACKAGE   the assembled npm package (the expected diagnoses)
//   VALDRIN_VECTORS   tests/vectors.txt
//   VALDRIN_SHOTS     where the screenshots go
//   VALDRIN_CHROMIUM  the browser, /usr/bin/chromium unless given
//   VALDRIN_CLI       the command-line tool, whose --json the downloads match
//
// The rows are read through the page's downloads (what a user takes away),
// not through the document, which holds only the rows in view.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const env = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set`);
  return resolve(v);
};
const pagePath = env('VALDRIN_PAGE');
const shots = env('VALDRIN_SHOTS');
const valdrin = await import(pathToFileURL(join(env('VALDRIN_PACKAGE'), 'index.js')));
// The table of pasted lines, read as the package's own tests read it.
const pasted = await import(pathToFileURL(join(env('VALDRIN_PACKAGE'), 'test', 'pasted.js')));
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
// The page's worker runs the page's own script, from a blob: URL the page makes.
const ownRequests = () => [...new Set(requests.filter((u) => !u.startsWith('blob:null/')))];

before(async () => {
  profile = mkdtempSync(join(tmpdir(), 'valdrin-chromium-'));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VALDRIN_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    acceptDownloads: true,
    // Root has no sandbox to give up to; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
    offline: true,
    viewport: { width: 1400, height: 900 },
  });
  context.on('request', (r) => requests.push(r.url()));
  // What the page did with each download click, for the message when no
  // download comes: whether the button took the click and whether the page
  // then asked the browser for a file (the link it clicks). With
  // window.takeExports set, the link's file is kept in window.exported
  // instead of going to the browser's downloads (see download below).
  await context.addInitScript(() => {
    window.downloadSteps = [];
    window.takeExports = false;
    window.exported = [];
    document.addEventListener('click', (e) => {
      const t = e.target;
      if (t.id?.startsWith('download-')) window.downloadSteps.push(`${t.id} clicked`);
      else if (t instanceof HTMLAnchorElement && t.download) window.downloadSteps.push(`link to ${t.download} clicked`);
    }, true);
    // The Blob behind each object URL the page makes (offline, a fetch of a
    // blob: URL fails).
    const blobs = new Map();
    const createObjectURL = URL.createObjectURL;
    URL.createObjectURL = (o) => {
      const url = createObjectURL(o);
      blobs.set(url, o);
      return url;
    };
    const revokeObjectURL = URL.revokeObjectURL;
    URL.revokeObjectURL = (url) => {
      blobs.delete(url);
      revokeObjectURL(url);
    };
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!window.takeExports || !this.download) return click.call(this);
      window.downloadSteps.push(`link to ${this.download} taken`);
      const name = this.download, blob = blobs.get(this.href);
      blobs.delete(this.href);
      (blob ? blob.arrayBuffer() : Promise.reject(new Error(`no Blob made for ${this.href}`)))
        .then((b) => window.exported.push({ name, text: new TextDecoder('utf-8', { fatal: true }).decode(b) }))
        .catch((e) => window.exported.push({ name, error: String(e) }));
    };
  });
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

// A download's bytes. Through the browser (the DevTools protocol's download
// behaviour), or, by default, as the page hands them to the browser: the
// file of the link it clicks, taken before the browser's download manager.
// Chromium drops a download that comes in a quick burst of others (seen: the
// eleventh of downloads 50 ms apart, none at 150 ms apart), and the runs
// below download faster than any person clicks; one test takes the files
// through the browser's downloads, as a user gets them.
// The names the page gave the files, in order.
const downloadNames = [];
async function download(button, { browser = false } = {}) {
  await page.evaluate((take) => { window.downloadSteps = []; window.exported = []; window.takeExports = take; }, !browser);
  const lost = async (e) => {
    const steps = await page.evaluate(() => window.downloadSteps.join(', ') || 'nothing');
    throw new Error(`no download came after clicking ${button} (the page saw: ${steps}; ` +
                    `summary: ${await page.textContent('#summary')})`, { cause: e });
  };
  if (!browser) {
    await page.click(button);
    const file = await page.waitForFunction(() => window.exported[0]).catch(lost).then((h) => h.jsonValue());
    if (file.error) throw new Error(`the file of ${button} (${file.name}) could not be read: ${file.error}`);
    downloadNames.push(file.name);
    return Buffer.from(file.text, 'utf8');
  }
  const [file] = await Promise.all([page.waitForEvent('download').catch(lost), page.click(button)]);
  downloadNames.push(file.suggestedFilename());
  return readFileSync(await file.path());
}
// RFC 4180: fields split at commas, records at CRLF, quoted fields with "".
function parseCsv(text) {
  const records = [];
  let record = [], field = '', i = 0, quoted = false;
  while (i < text.length) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') { field += '"'; i += 2; continue; }
      if (c === '"') { quoted = false; ++i; continue; }
      field += c;
      ++i;
      continue;
    }
    if (c === '"' && field === '') { quoted = true; ++i; continue; }
    if (c === ',') { record.push(field); field = ''; ++i; continue; }
    if (c === '\r' && text[i + 1] === '\n') { record.push(field); records.push(record); record = []; field = ''; i += 2; continue; }
    assert.ok(c !== '\n' && c !== '\r' && c !== '"', `a bare ${JSON.stringify(c)} in the CSV at ${i}`);
    field += c;
    ++i;
  }
  assert.equal(field, '', 'the CSV ends with CRLF');
  assert.deepEqual(record, []);
  return records;
}
// Bytes as a string of the characters U+0000..U+00FF, as the package gives texts.
const utf8 = (bytes) => new TextDecoder('utf-8', { fatal: true }).decode(bytes);

// Both downloads of the run shown: the JSON Lines records, each checked
// against its CSV row.
async function downloads(how) {
  const jsonl = utf8(await download('#download-jsonl', how));
  assert.ok(jsonl === '' || jsonl.endsWith('\n'));
  const records = jsonl === '' ? [] : jsonl.slice(0, -1).split('\n').map((l) => JSON.parse(l));
  const [header, ...rows] = parseCsv(utf8(await download('#download-csv', how)));
  assert.equal(rows.length, records.length);
  rows.forEach((row, i) => {
    assert.equal(row.length, header.length, `CSV row ${i + 1}`);
    // The CSV's flat cells: the likely reading and its alternatives one a
    // line, the suspect byte's members, the suggested codes one a line.
    const r = records[i];
    const cells = { ...r, likely: r.likely?.reading, likely_alternatives: r.likely?.alternatives.join('\n'),
                    suspect_position: r.suspect?.position, suspect_byte: r.suspect?.byte,
                    suggestions: r.suggestions?.map((g) => g.code).join('\n'), mended_from: r.mended?.from,
                    mended_edit: r.mended?.edit, mended_position: r.mended?.position };
    header.forEach((column, k) => {
      const v = cells[column];
      const want = v === undefined || v === null ? '' : String(v);
      // A text cell that a spreadsheet would run as a formula carries a
      // leading '; a number never does.
      assert.equal(row[k], typeof v === 'string' && /^[=+\-@\t\r]/.test(v) ? `'${want}` : want, `CSV row ${i + 1}, ${column}`);
    });
  });
  return records;
}

// A run of the lines loaded, and its downloads.
async function runLoaded(mode) {
  await page.$eval('#summary', (s) => { s.dataset.state = ''; });
  await page.click(`#${mode}`);
  await page.waitForFunction((m) => document.getElementById('summary').dataset.state === 'done' &&
    document.getElementById('results').dataset.mode === m, mode, { polling: 50 });
  return downloads();
}

async function runPage(mode, lines, at = '', how = undefined) {
  await page.fill('#input', lines.join('\n'));
  await page.fill('#at', at);
  await page.$eval('#summary', (s) => { s.dataset.state = ''; });
  await page.click(`#${mode}`);
  await page.waitForFunction((m) => document.getElementById('summary').dataset.state === 'done' &&
    document.getElementById('results').dataset.mode === m, mode, { polling: 50 });
  return downloads(how);
}

// Every row of the view, by scrolling the list from top to bottom: the
// document holds only those in view at a time.
async function rowsOfView() {
  return page.evaluate(async () => {
    const viewport = document.getElementById('viewport');
    const rows = new Map();
    const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    viewport.scrollTop = 0;
    await frame();
    for (let guard = 0; guard < 10000; ++guard) {
      for (const tr of document.querySelectorAll('#results tr')) {
        rows.set(Number(tr.dataset.line), {
          line: Number(tr.dataset.line), index: Number(tr.getAttribute('aria-rowindex')), status: tr.dataset.status,
          suspect: tr.dataset.suspect ?? null,
          text: tr.querySelector('.text code')?.textContent ?? '', made: tr.querySelector('.made').textContent,
          error: tr.querySelector('.error').textContent, mark: tr.querySelector('.error mark')?.textContent ?? null,
        });
      }
      if (viewport.scrollTop + viewport.clientHeight >= viewport.scrollHeight - 1) break;
      const top = viewport.scrollTop;
      viewport.scrollTop += viewport.clientHeight / 2;
      if (viewport.scrollTop === top) throw new Error(`the list does not scroll on from ${top}`);
      await frame();
    }
    return [...rows.values()].sort((a, b) => a.index - b.index);
  });
}

const shot = (name, fullPage = false) => page.screenshot({ path: join(shots, `${name}.png`), fullPage });

test('the page loads with its version and makes no request beyond itself', async () => {
  assert.equal(await page.textContent('#version'), valdrin.version);
  assert.deepEqual(ownRequests(), [pageUrl]);
});

test('decode: every code of the vector file, its text and the time it was made at', async () => {
  const rows = vectors.encrypt.filter(([text]) => !/[\r\n]/.test(text));
  const records = await runPage('decode', rows.map(([, , code]) => code));
  const pageNow = Date.now();
  assert.equal(records.length, rows.length);
  rows.forEach(([text], i) => {
    assert.deepEqual([records[i].line, records[i].ok, records[i].text, records[i].text_hex],
                     [i + 1, true, text, Buffer.from(text, 'latin1').toString('hex')]);
    // A text that no device ID can be is marked, with the library's sentence.
    const at = valdrin.suspect(text);
    assert.deepEqual(records[i].suspect ?? null, at ? { position: at, byte: text.charCodeAt(at - 1) } : null, `line ${i + 1}`);
    if (at) assert.equal(records[i].warning, valdrin.explain(rows[i][2]));
  });
  const got = await rowsOfView();
  assert.deepEqual(got.map((r) => r.line), rows.map((_, i) => i + 1));
  assert.deepEqual(got.map((r) => r.index), rows.map((_, i) => i + 2));
  assert.equal(await page.getAttribute('#table', 'aria-rowcount'), String(rows.length + 1));
  rows.forEach(([text, at], i) => {
    assert.equal(got[i].status, '0', `line ${i + 1}`);
    assert.equal(got[i].text, shown(text), `line ${i + 1}`);
    // "Made at" is the library's likely reading first, then each reading it
    // cannot be told from; for a code made since 1990 and not in the future,
    // the reading it was made at is among them.
    const likely = valdrin.likely(rows[i][2], { now: pageNow });
    const utc = /^(\S+ \S+) UTC/.exec(got[i].made)[1].replace(' ', 'T') + 'Z';
    assert.equal(utc, iso(likely.reading), `line ${i + 1}`);
    for (const d of likely.alternatives) assert.ok(got[i].made.includes(iso(d).slice(11, -1)), `line ${i + 1}: ${iso(d)}`);
    if (likely.alternatives.length) assert.match(got[i].made, /: the code cannot tell which/);
    if (dateOf(at).getTime() <= Date.now() && at >= '1990')
      assert.ok([likely.reading, ...likely.alternatives].some((d) => iso(d) === at), `line ${i + 1}: ${at} in '${got[i].made}'`);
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
  const records = await runPage('decode', lines);
  const got = await rowsOfView();
  const now = await page.$eval('#summary', (s) => s.dataset.now);
  // Each line's record is the library's reading of it; a blank line (the
  // empty code among them) has a row and no record.
  const expected = lines.map((line, i) => valdrin.record(line, { now: new Date(now), number: i + 1 }));
  assert.deepEqual(records, expected.filter((r) => r !== null));
  assert.equal(got.length, lines.length);
  const kinds = new Set();
  lines.forEach((line, i) => {
    if (expected[i] === null) {
      assert.equal(got[i].status, 'blank', `line ${i + 1}`);
      return;
    }
    const r = expected[i];
    const v = valdrin.readLine(line, { likely: false });
    if (line === good + '#') {
      // A code with a character after it: the library finds the code, and says so.
      assert.equal(r.ok, true);
      assert.equal(got[i].text, shown(valdrin.decrypt(good)));
      assert.ok(got[i].error.includes(r.note), `line ${i + 1}: '${got[i].error}'`);
      return;
    }
    assert.equal(r.ok, false, `line ${i + 1}`);
    kinds.add(r.status);
    assert.equal(got[i].status, String(r.status), `line ${i + 1}`);
    assert.ok(got[i].error.startsWith(r.error), `line ${i + 1}: '${got[i].error}'`);
    assert.equal(got[i].text, '');
    // The symbols at fault are marked in the code as the library read it.
    const read = [...new TextDecoder().decode(Buffer.from(v.code, 'latin1'))];
    if (v.position > 0 && v.length <= 120)
      assert.equal(got[i].mark, read.slice(v.position - 1, v.position - 1 + v.length).join(''), `line ${i + 1}`);
    else if (v.position === 0)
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
    const records = await runPage('encode', rows.map(([text]) => text), at);
    rows.forEach(([text, code], i) => {
      assert.deepEqual(records[i], { line: i + 1, ok: true, code, made: at }, `${at} '${text}'`);
    });
    const got = await rowsOfView();
    assert.deepEqual(got.map((r) => r.line), rows.map((_, i) => i + 1), at);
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
    const [record] = await runPage('encode', [text], at);
    const wanted = statusOf(status);
    if (wanted === valdrin.Status.E_NOT_CARRIED) {
      // The page makes the code at the first millisecond from `at` on that carries it.
      if (record.ok) assert.equal(valdrin.decrypt(record.code), text);
      else assert.equal(record.status, wanted);
    } else {
      assert.equal(record.status, wanted, `${at} '${text}'`);
      assert.ok(record.error.toLowerCase().includes(valdrin.strerror(wanted).toLowerCase()));
    }
  }
  const records = await runPage('encode', ['ACPI\\PNP0A08\\0', 'ID with \u20ac sign'], '2024-05-17T13:45:31.000Z');
  assert.equal(records[1].ok, false);
  assert.equal(records[1].status, null);
  const row = (await rowsOfView())[1];
  assert.equal(row.status, 'type');
  assert.equal(row.mark, '\u20ac');
});

test('encode: no ISO time in #at is refused before any line is encoded', async () => {
  // The time and the character the library finds at fault, counted in the field.
  for (const [at, position] of [['2024-13-01T00:00:00Z', 6], ['2024-04-31T10:00:00Z', 9], ['tomorrow', 1],
                                [' 2024-05-17 13:45:30Z', 12]]) {
    await page.fill('#input', 'ACPI');
    await page.fill('#at', at);
    await page.click('#encode');
    assert.equal(await page.getAttribute('#at', 'aria-invalid'), 'true');
    const summary = await page.textContent('#summary');
    assert.match(summary, /no ISO 8601 time/);
    assert.ok(summary.includes(`(character ${position} is at fault)`), summary);
  }
  await shot('bad-time');
});

test('encode now, and every reading of the result is the library\'s', async () => {
  const before = Date.now();
  const got = await runPage('encode', ['PCI\\VEN_8086&DEV_15B8', '\u00e9\u0001'], '');
  for (const [i, text] of ['PCI\\VEN_8086&DEV_15B8', '\u00e9\u0001'].entries()) {
    assert.equal(got[i].ok, true);
    assert.equal(valdrin.decrypt(got[i].code), text);
    assert.ok(valdrin.inspect(got[i].code).readings.some((d) => iso(d) === got[i].made));
    const made = new Date(got[i].made);
    assert.ok(made.getTime() >= before - 1000 && made.getTime() <= Date.now() + 60000);
  }
});

test('keyboard: Ctrl+Enter decodes; the arrows, Home and End move through the rows; Tab reaches the copy buttons', async () => {
  const codes = vectors.encrypt.filter(([text]) => !/[\r\n]/.test(text)).map(([, , code]) => code);
  await page.fill('#input', codes.join('\n'));
  await page.fill('#at', '');
  await page.focus('#input');
  await page.$eval('#summary', (s) => { s.dataset.state = ''; });
  await page.keyboard.press('Control+Enter');
  await page.waitForSelector('#summary[data-state="done"]', { state: 'attached' });
  const focused = () => page.evaluate(() => [document.activeElement.dataset.line, document.activeElement.getAttribute('aria-rowindex')]);
  await page.focus('#viewport');
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await focused(), ['1', '2']);
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await focused(), ['2', '3']);
  await page.keyboard.press('End');
  assert.deepEqual(await focused(), [String(codes.length), String(codes.length + 1)]);
  await page.keyboard.press('ArrowUp');
  assert.deepEqual(await focused(), [String(codes.length - 1), String(codes.length)]);
  await page.keyboard.press('Home');
  assert.deepEqual(await focused(), ['1', '2']);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Copy the device ID of line 1');
  for (const id of ['input', 'at', 'file', 'filter', 'find'])
    assert.ok(await page.$eval(`#${id}`, (el) => el.labels.length > 0), `#${id} has a label`);
  assert.equal(await page.getAttribute('#table', 'role'), 'table');
});

// A paste as a support desk gets it: good codes, codes with a fault, device
// IDs, blank lines, codes with spaces around them.
function mixedPaste() {
  const good = vectors.encrypt.filter(([text]) => !/[\r\n]/.test(text)).map(([, , code]) => code);
  const bad = vectors.decrypt.filter(([, , s]) => s !== 'VALDRIN_OK').map(([code]) => code);
  const lines = [];
  for (let i = 0; i < Math.max(good.length, bad.length); ++i) {
    if (i < good.length) lines.push(i % 7 === 3 ? `  ${good[i]}\t` : good[i]);
    if (i < bad.length) lines.push(bad[i]);
    if (i % 5 === 0) lines.push(['PCI\\VEN_8086&DEV_15B8', '', 'USB\\VID_046D&PID_C52B\\5&1F2', '=1+2', '@SUM(A1)'][i / 5 % 5]);
  }
  return lines;
}

test('downloads: a mixed paste as CSV and JSON Lines, member by member as the command-line tool\'s --json', async (t) => {
  const cli = process.env.VALDRIN_CLI;
  if (!cli || !existsSync(cli)) {
    t.skip('VALDRIN_CLI names no command-line tool (scripts/test.d/90-web.sh builds it)');
    return;
  }
  const lines = mixedPaste();
  const records = await runPage('decode', lines, '', { browser: true });
  // The likely readings judged from the same time as the page's run.
  const now = await page.$eval('#summary', (s) => s.dataset.now);
  assert.match(now, /^\d{4,5}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  let out;
  try {
    out = execFileSync(cli, ['decrypt', '--json', `--now=${now}`],
                       { input: Buffer.from(lines.join('\n') + '\n', 'latin1') });
  } catch (e) {
    out = e.stdout; // exit 1: some lines are rejected
  }
  const expected = utf8(out).trimEnd().split('\n').map((l) => JSON.parse(l));
  assert.equal(records.length, expected.length);
  // The page words a fault in its own sentence until the library gives one.
  const members = (r) => (valdrin.explain ? r : Object.fromEntries(Object.entries(r).filter(([k]) => k !== 'error')));
  records.forEach((r, i) => assert.deepEqual(members(r), members(expected[i]), `line ${i + 1}: ${lines[i]}`));
  assert.ok(records.some((r) => r.ok) && records.some((r) => !r.ok));
  for (const r of records) if (!r.ok) assert.ok(r.error.length > 0);
  for (const r of records) if (r.ok) assert.ok(r.likely && /^\d{4}-/.test(r.likely.reading), `line ${r.line}`);
});

// The table of pasted lines (tests/pasted.txt) through the page, as a
// support desk pastes such lines: every case for the codes of seeded device
// IDs, pasted as one text (large enough to be loaded outside the box, so
// that its CR characters stay as they were), each case's records as it
// expects and every record equal, member by member, to the one the
// command-line tool writes for the same text. A page takes text, not bytes:
// the cases whose bytes are no UTF-8 are left to the tool's own tests.
test('pasted lines: the table of messes through the page, its records as the command-line tool\'s --json', async (t) => {
  const cli = process.env.VALDRIN_CLI;
  if (!cli || !existsSync(cli)) {
    t.skip('VALDRIN_CLI names no command-line tool (scripts/test.d/90-web.sh builds it)');
    return;
  }
  const seed = Number(process.env.VALDRIN_SEED ?? 20240517) >>> 0;
  t.diagnostic(`seed VALDRIN_SEED=${seed}`);
  const ids = pasted.deviceIds(40, seed);
  const made = Date.UTC(2024, 4, 17, 13, 45, 30, 600);
  const isText = (bytes) => {
    try {
      utf8(bytes);
      return true;
    } catch {
      return false;
    }
  };
  const { text, instances } = pasted.pastedText(ids, ids.map((id) => valdrin.encrypt(id, { at: made })), isText);
  assert.ok(instances.length > pasted.cases.length, `${instances.length} instances`);
  await page.click('#clear');
  await page.focus('#input');
  await page.evaluate((value) => {
    const data = new DataTransfer();
    data.setData('text/plain', value);
    document.getElementById('input').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, utf8(text));
  assert.equal(await page.inputValue('#input'), '');
  const records = await runLoaded('decode');
  const now = await page.$eval('#summary', (s) => s.dataset.now);
  const run = spawnSync(cli, ['decrypt', '--json', `--now=${now}`], { input: text, maxBuffer: 1 << 28 });
  assert.equal(run.status, 1, run.stderr.toString());
  const tool = utf8(run.stdout).trimEnd().split('\n').map((l) => JSON.parse(l));
  assert.equal(records.length, tool.length, 'as many records as the tool writes');
  records.forEach((r, k) => assert.deepEqual(r, tool[k], `record ${k + 1}`));
  const byLine = new Map(records.map((r) => [r.line, r]));
  for (const { c, id, first, end } of instances) {
    const mine = [];
    for (let n = first; n < end; ++n) if (byLine.has(n)) mine.push(byLine.get(n));
    try {
      pasted.judge(c, id, mine);
    } catch (e) {
      e.message = `${c.name} (${id}): ${e.message}; ${JSON.stringify(mine[0])}`;
      throw e;
    }
  }
});

test('a blank line and a code wrapped over two lines: a row for each line, one record for the code, as the tool', async (t) => {
  const cli = process.env.VALDRIN_CLI;
  if (!cli || !existsSync(cli)) {
    t.skip('VALDRIN_CLI names no command-line tool (scripts/test.d/90-web.sh builds it)');
    return;
  }
  const id = 'PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00';
  const code = valdrin.encrypt(id, { at: Date.UTC(2024, 4, 17, 13, 45, 30, 600) });
  // A mail client's wrap at 76 columns, and blank lines, one of spaces.
  const lines = [code, '', code.slice(0, 76), code.slice(76), '   ', 'bad#'];
  const records = await runPage('decode', lines);
  const now = await page.$eval('#summary', (s) => s.dataset.now);
  const run = spawnSync(cli, ['decrypt', '--json', `--now=${now}`], { input: lines.join('\n') + '\n' });
  assert.deepEqual(records, utf8(run.stdout).trimEnd().split('\n').map((l) => JSON.parse(l)));
  assert.deepEqual(records.map((r) => [r.line, r.lines]), [[1, undefined], [3, [3, 4]], [6, undefined]]);
  assert.equal(records[1].text, id);
  const rows = await rowsOfView();
  assert.deepEqual(rows.map((r) => [r.line, r.status]), [[1, '0'], [2, 'blank'], [3, '0'], [4, 'joined'], [5, 'blank'],
                                                         [6, String(records[2].status)]]);
  assert.equal(rows[2].text, shown(id));
  assert.match(rows[3].error, /the code of line 3/);
  assert.match(await page.textContent('#summary'), /^6 lines: 2 decoded, 1 with an error, 0 suspect, 2 blank\.$/);
  // Copy all: one line for each line pasted, as the tool's plain output.
  await page.evaluate(() => {
    window.copied = null;
    navigator.clipboard.writeText = async (text) => { window.copied = text; };
  });
  await page.click('#copy-all');
  await page.waitForFunction(() => window.copied !== null);
  assert.equal(await page.evaluate(() => window.copied), [id, '', id, '', '', ''].join('\n'));
  // Many lines, read by helpers a part each: wrapped codes across the parts'
  // edges (the part before taking the next one's first line, and the
  // reverse), mistyped codes and blank lines among them.
  const many = Array.from({ length: 20000 }, (_, k) => (k % 97 === 5 ? '' : k % 89 === 7 ? code.slice(1) : code));
  for (const edge of [8192, 16384]) {
    many[edge - 1] = code.slice(0, 76);
    many[edge] = code.slice(76);
    many[edge + 2] = code.slice(0, 61);
    many[edge + 3] = code.slice(61);
  }
  many[12286] = code.slice(0, 70);
  many[12287] = code.slice(70);
  await page.evaluate((value) => {
    const input = document.getElementById('input');
    input.value = value;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, many.join('\n'));
  const all = await runLoaded('decode');
  const tool = spawnSync(cli, ['decrypt', '--json', `--now=${await page.$eval('#summary', (s) => s.dataset.now)}`],
                         { input: many.join('\n') + '\n', maxBuffer: 1 << 28 });
  const want = utf8(tool.stdout).trimEnd().split('\n').map((l) => JSON.parse(l));
  assert.equal(all.length, want.length);
  all.forEach((r, k) => assert.deepEqual(r, want[k], `record ${k + 1}`));
  for (const n of [8192, 8195, 12287, 16384, 16387]) assert.deepEqual(all.find((r) => r.line === n)?.lines, [n, n + 1]);
});

test('the filter: all rows, rows with an error, suspect rows, with counts; find', async () => {
  const lines = mixedPaste();
  const records = await runPage('decode', lines);
  const errors = records.filter((r) => !r.ok).length, suspect = records.filter((r) => r.suspect).length;
  // Blank lines have rows and no records: neither decoded nor errors.
  const blank = lines.length - records.length;
  assert.equal(blank, lines.filter((l) => valdrin.readLine(l, { likely: false }).blank).length);
  assert.ok(blank > 0);
  const options = await page.$$eval('#filter option', (o) => o.map((x) => [x.value, x.textContent]));
  assert.deepEqual(options, [['all', `All rows (${lines.length})`], ['errors', `Rows with an error (${errors})`],
                             ['suspect', `Suspect rows (${suspect})`], ['mended', 'Mended rows (0)']]);
  assert.match(await page.textContent('#summary'),
               new RegExp(`^${lines.length} lines: ${records.length - errors} decoded, ${errors} with an error, ${suspect} suspect, ${blank} blank\\.$`));
  const shownRows = async (value) => {
    await page.selectOption('#filter', value);
    await page.waitForFunction((n) => document.getElementById('table').getAttribute('aria-rowcount') === String(n + 1),
                               { all: lines.length, errors, suspect }[value], { timeout: 10000 });
    return rowsOfView();
  };
  const bad = await shownRows('errors');
  assert.deepEqual(bad.map((r) => r.line), records.filter((r) => !r.ok).map((r) => r.line));
  assert.deepEqual(bad.map((r) => r.index), bad.map((_, i) => i + 2));
  assert.ok(bad.every((r) => r.status !== '0'));
  assert.deepEqual((await shownRows('suspect')).map((r) => r.line), records.filter((r) => r.suspect).map((r) => r.line));
  assert.equal((await shownRows('all')).length, lines.length);
  // Find: the rows whose line or device ID holds the text, in any case.
  await page.fill('#find', 'vid_046d');
  const byLine = new Map(records.map((r) => [r.line, r]));
  const wanted = lines.map((l, i) => ({ line: i + 1, text: byLine.get(i + 1)?.text ?? '' }))
    .filter((r) => lines[r.line - 1].toLowerCase().includes('vid_046d') || r.text.toLowerCase().includes('vid_046d'));
  await page.waitForFunction((n) => document.getElementById('table').getAttribute('aria-rowcount') === String(n + 1), wanted.length, { timeout: 10000 });
  assert.deepEqual((await rowsOfView()).map((r) => r.line), wanted.map((r) => r.line));
  await page.fill('#find', '');
  await page.waitForFunction((n) => document.getElementById('table').getAttribute('aria-rowcount') === String(n + 1), lines.length, { timeout: 10000 });
});

test('Copy all: every decoded ID, one a line', async () => {
  const lines = mixedPaste();
  const records = await runPage('decode', lines);
  await page.evaluate(() => {
    window.copied = null;
    navigator.clipboard.writeText = async (text) => { window.copied = text; };
  });
  await page.click('#copy-all');
  await page.waitForFunction(() => window.copied !== null);
  // A text that does not print as itself as hex:, then its bytes; one
  // line for each line pasted, a blank line's empty.
  const byLine = new Map(records.map((r) => [r.line, r]));
  const line = (r) => (!r?.ok ? '' : /^[\x20-\x7e]*$/.test(r.text) ? r.text : `hex:${r.text_hex}`);
  assert.equal(await page.evaluate(() => window.copied), lines.map((_, i) => line(byLine.get(i + 1))).join('\n'));
});

test('CSV: only text cells are guarded against formulas, a leading tab or carriage return included', async () => {
  const at = Date.UTC(2024, 4, 17, 13, 45, 30, 123);
  const texts = ['=1+1', '\t=1+1', '\r=2', '+SUM(A1)', '-4', '@A1', 'PCI\\VEN_8086'];
  const lines = [...texts.map((t) => valdrin.encrypt(t, { at })), 'bad#', 'no code'];
  const records = await runPage('decode', lines);
  const [header, ...rows] = parseCsv(utf8(await download('#download-csv')));
  const cell = (i, column) => rows[i][header.indexOf(column)];
  texts.forEach((t, i) => {
    assert.equal(records[i].text, t);
    assert.equal(cell(i, 'text'), /^[=+\-@\t\r]/.test(t) ? `'${t}` : t, JSON.stringify(t));
    assert.equal(cell(i, 'line'), String(i + 1));
  });
  // A rejected line's numbers stay numbers.
  for (const i of [texts.length, texts.length + 1]) {
    assert.equal(records[i].ok, false);
    assert.equal(cell(i, 'status'), String(records[i].status));
    assert.ok(records[i].status < 0);
    assert.equal(cell(i, 'ok'), 'false');
    if (records[i].position !== undefined) assert.equal(cell(i, 'position'), String(records[i].position));
  }
});

test('a download ready after the click\'s activation is over: a second button saves it', async () => {
  const records = await runPage('decode', mixedPaste().slice(0, 20));
  await page.evaluate(() => {
    Object.defineProperty(navigator, 'userActivation', { configurable: true, value: { isActive: false } });
    window.downloadSteps = [];
    window.exported = [];
    window.takeExports = true;
  });
  await page.click('#download-jsonl');
  await page.waitForSelector('#save-file:not([hidden])');
  assert.equal(await page.textContent('#save-file'), 'Save valdrin-decode.jsonl');
  assert.match(await page.textContent('#take-status'), /^valdrin-decode\.jsonl \([\d,]+ kB\) is ready\.$/);
  assert.equal(await page.evaluate(() => window.exported.length), 0);
  await page.click('#save-file');
  const file = await page.waitForFunction(() => window.exported[0]).then((h) => h.jsonValue());
  assert.equal(file.name, 'valdrin-decode.jsonl');
  assert.deepEqual(file.text.trimEnd().split('\n').map((l) => JSON.parse(l)), records);
  assert.equal(await page.isHidden('#save-file'), true);
  assert.match(await page.textContent('#take-status'), /handed to the browser/);
  await page.evaluate(() => { delete navigator.userActivation; });
});

test('Copy all: one line for each line, a text that does not print as its hex; Copy as table: the rows shown', async () => {
  const at = Date.UTC(2024, 4, 17, 13, 45, 30, 123);
  const texts = ['PCI\\VEN_8086', 'two\nlines', 'a\rb', 'tab\there', '\u00e9t\u00e9', 'x|y*z_'];
  const lines = [...texts.map((t) => valdrin.encrypt(t, { at })), 'bad#'];
  await runPage('decode', lines);
  await page.evaluate(() => {
    window.copied = null;
    navigator.clipboard.writeText = async (text) => { window.copied = text; };
    navigator.clipboard.write = async (items) => {
      const item = items[0];
      window.copied = Object.fromEntries(await Promise.all(item.types.map(async (t) => [t, await (await item.getType(t)).text()])));
    };
  });
  await page.click('#copy-all');
  await page.waitForFunction(() => window.copied !== null);
  const copied = await page.evaluate(() => window.copied);
  const hex = (t) => Buffer.from(t, 'latin1').toString('hex');
  assert.deepEqual(copied.split('\n'), ['PCI\\VEN_8086', `hex:${hex('two\nlines')}`, `hex:${hex('a\rb')}`,
                                        `hex:${hex('tab\there')}`, `hex:${hex('\u00e9t\u00e9')}`, 'x|y*z_', '']);
  // As a table: the rows of the filter, Markdown as the text, HTML beside it.
  await page.selectOption('#filter', 'errors');
  await page.waitForFunction(() => document.getElementById('table').getAttribute('aria-rowcount') === '2');
  await page.evaluate(() => { window.copied = null; });
  await page.click('#copy-table');
  await page.waitForFunction(() => window.copied !== null);
  const table = await page.evaluate(() => window.copied);
  const md = table['text/plain'].trimEnd().split('\n');
  assert.equal(md.length, 3);
  assert.match(md[0], /^\| Line \| Device ID \| Made at \(UTC\) \| Error or warning \|$/);
  assert.ok(md[2].startsWith(`| ${lines.length} |  |  | `), md[2]);
  assert.match(table['text/html'], /^<table><thead>/);
  await page.selectOption('#filter', 'all');
  await page.waitForFunction((n) => document.getElementById('table').getAttribute('aria-rowcount') === String(n + 1), lines.length);
  await page.evaluate(() => { window.copied = null; });
  await page.click('#copy-table');
  await page.waitForFunction(() => window.copied !== null);
  const all = (await page.evaluate(() => window.copied))['text/plain'].trimEnd().split('\n');
  assert.equal(all.length, lines.length + 2);
  // Texts as the page shows them, in code spans; a | escaped.
  assert.match(all[3], /^\| 2 \| `two\\x0Alines` \| \d{4,5}-\d\d-\d\dT[\d:.]+Z /);
  assert.ok(all[7].startsWith('| 6 | `x\\|y*z_` | '), all[7]);
  assert.ok((await page.evaluate(() => window.copied))['text/html'].includes('<td><code>x|y*z_</code></td>'));
  // Two copies in a row: the button says "Copied", then its own label again.
  await page.waitForFunction(() => document.getElementById('copy-table').textContent === 'Copy as table', null, { timeout: 5000 });
});

test('hostile text: bidirectional controls and invisible characters in a pasted line are shown as escapes', async () => {
  const good = vectors.encrypt[0][2];
  const lines = [`\u202Egnp.exe\u202C${good.slice(1)}`, `${good.slice(0, 20)}\u200B\u2066${good.slice(20)}`,
                 `${good}\u00a0x`, `${good.slice(0, 5)}e\u0301\u{E0041}${good.slice(5)}`];
  await runPage('decode', lines);
  const rows = await rowsOfView();
  assert.equal(rows.length, lines.length);
  // No row holds a hidden character; each shows its escape instead.
  const hidden = /[\p{Cf}\p{M}\u00a0]/u;
  for (const r of rows) assert.ok(!hidden.test(r.error), JSON.stringify(r.error));
  assert.ok(rows[0].error.includes('\\u202Egnp.exe\\u202C'), rows[0].error);
  assert.ok(rows[1].error.includes('\\u200B\\u2066'), rows[1].error);
  assert.ok(rows[2].error.includes('\\xA0x'), rows[2].error);
  assert.ok(rows[3].error.includes('e\\u0301\\u{E0041}'), rows[3].error);
  await shot('hostile');
});

test('accessibility: axe-core finds no critical or serious fault, light and dark, at 360 and 1280 px', async () => {
  const good = vectors.encrypt.map(([, , code]) => code).reduce((a, b) => (b.length > a.length ? b : a));
  const id = 'PCI\\VEN_8086&DEV_15B8';
  const code = valdrin.encrypt(id, { at: Date.UTC(2024, 4, 17, 19, 35, 0, 123) });
  await runPage('decode', [...mixedPaste().slice(0, 12), code.slice(0, 50) + '#' + code.slice(51), good + '~']);
  await page.evaluate(readFileSync(join(dirname(fileURLToPath(import.meta.resolve('axe-core'))), 'axe.min.js'), 'utf8'));
  const found = [];
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const width of [360, 1280]) {
      await page.setViewportSize({ width, height: 900 });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const violations = await page.evaluate(async () => (await window.axe.run(document, {
        resultTypes: ['violations'],
        // An experimental rule, off by default: a button's name holds the words it shows.
        rules: { 'label-content-name-mismatch': { enabled: true } } }))
        .violations.map((v) => ({ id: v.id, impact: v.impact, targets: v.nodes.slice(0, 3).map((n) => n.target.join(' ')) })));
      for (const v of violations) {
        if (v.impact === 'critical' || v.impact === 'serious') found.push(`${scheme} ${width} px: ${v.id} (${v.impact}) at ${v.targets.join(', ')}`);
      }
    }
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 1400, height: 900 });
  assert.deepEqual(found, []);
});

test('any width, light and dark: rows become blocks on narrow windows, nothing scrolls sideways', async () => {
  const good = vectors.encrypt.map(([, , code]) => code).reduce((a, b) => (b.length > a.length ? b : a));
  await runPage('decode', [...vectors.encrypt.slice(0, 4).map(([, , code]) => code), good, good.slice(0, 12) + '#' + good.slice(13),
                           'PCI\\VEN_8086&DEV_15B8', good + '~']);
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const width of [360, 768, 1280]) {
      await page.setViewportSize({ width, height: 900 });
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const [scrollWidth, clientWidth] = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
      assert.ok(scrollWidth <= clientWidth, `${width} px ${scheme}: the page is ${scrollWidth} px wide`);
      // Every cell within its row, every row within the list.
      const outside = await page.evaluate(() => {
        const box = document.getElementById('viewport').getBoundingClientRect();
        return [...document.querySelectorAll('#results td, #results td *')].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.width > 0 && (r.left < box.left - 1 || r.right > box.right + 1);
        }).map((el) => el.className || el.tagName);
      });
      assert.deepEqual(outside, [], `${width} px ${scheme}`);
      if (width === 360) {
        // One block a row: the cells one under the other.
        const tops = await page.$eval('#results tr[data-status="0"]', (tr) => ['text', 'made'].map((c) => tr.querySelector(`.${c}`).getBoundingClientRect().top));
        assert.ok(tops[1] > tops[0]);
      }
      await page.screenshot({ path: join(shots, `width-${width}-${scheme}.png`), fullPage: true });
    }
  }
  const [bg, fg] = await page.evaluate(() => {
    const s = getComputedStyle(document.documentElement);
    return [s.backgroundColor, s.color];
  });
  assert.equal(bg, 'rgb(13, 17, 23)');
  assert.equal(fg, 'rgb(230, 237, 243)');
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 1400, height: 900 });
});

test('10^5 lines: worked off the main thread, only the rows in view in the document, the page answering throughout', async () => {
  // 10^5 different codes of different IDs, made by the package; every tenth
  // loses its first symbol. A DEV_ field holds four digits, so the IDs past
  // 65535 differ in REV_.
  const from = Date.UTC(2024, 4, 17, 13, 45, 30, 123);
  const hex = (v, n) => v.toString(16).padStart(n, '0');
  const lines = Array.from({ length: 100000 }, (_, i) => {
    const id = `PCI\\VEN_${hex(i * 7919 % 65536, 4)}&DEV_${hex(i % 65536, 4)}&REV_${hex(i >> 16, 2)}`;
    const code = valdrin.encrypt(id, { at: from + i * 61001 });
    return i % 10 === 9 ? code.slice(1) : code;
  });
  await page.evaluate((text) => { document.getElementById('input').value = text; }, lines.join('\n'));
  // What #summary, a live region, says in the run: a screen reader reads
  // each change out.
  await page.evaluate(() => {
    window.announced = [];
    const summary = document.getElementById('summary');
    new MutationObserver(() => window.announced.push(summary.textContent))
      .observe(summary, { childList: true, characterData: true, subtree: true });
  });
  await page.click('#decode');
  await page.waitForSelector('#summary[data-state="working"]');
  // While it runs, the page answers within a frame or two.
  let slowest = 0, polls = 0;
  while ((await page.getAttribute('#summary', 'data-state')) === 'working') {
    const t = Date.now();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    slowest = Math.max(slowest, Date.now() - t);
    ++polls;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.equal(await page.getAttribute('#table', 'aria-rowcount'), '100001');
  const inDocument = await page.$$eval('#results tr', (t) => t.length);
  assert.ok(inDocument > 0 && inDocument < 100, `${inDocument} rows in the document`);
  assert.match(await page.textContent('#summary'), /100,000 lines: 90,000 decoded, 10,000 with an error, 0 suspect/);
  // Said at the start and at the end of the run only.
  const announced = await page.evaluate(() => window.announced);
  assert.deepEqual(announced, ['Reading the lines…', await page.textContent('#summary')]);
  console.log(`# ${polls} polls, the slowest frame ${slowest} ms`);
  assert.ok(slowest < 1000, `the page did not answer for ${slowest} ms`);
  // The last row, straight from the keyboard.
  await page.focus('#viewport');
  await page.keyboard.press('End');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.line), '100000');
  const records = await downloads();
  assert.equal(records.length, 100000);
  assert.deepEqual([records[99999].line, records[99999].ok, records[99999].status, records[99999].error],
                   [100000, false, valdrin.Status.E_CODE_LENGTH, valdrin.explain(lines[99999])]);
  assert.equal(records[99998].text, valdrin.decrypt(lines[99998]));
  await shot('100k-done');
  // The lines were taken out of the box and loaded.
  assert.equal(await page.inputValue('#input'), '');
  assert.match(await page.textContent('#loaded-text'), /^100,000 lines loaded/);
  // Clear: nothing of this run stays, and the next run has no lines.
  await page.click('#clear');
  assert.equal(await page.$$eval('#results tr', (t) => t.length), 0);
  assert.equal(await page.textContent('#summary'), 'No lines yet.');
  assert.equal(await page.isHidden('#loaded'), true);
  assert.equal(await page.isDisabled('#download-csv'), true);
  await page.click('#decode');
  await page.waitForSelector('#summary[data-state="done"]');
  assert.equal(await page.$$eval('#results tr', (t) => t.length), 0);
  assert.equal(await page.textContent('#summary'), 'No lines to decode.');
});

test('a large paste, a value set with an input event, a dropped file: loaded, not kept in the box', async () => {
  const code = vectors.encrypt.map(([, , c]) => c).reduce((a, b) => (b.length > a.length ? b : a));
  const text = new Array(5000).fill(code).join('\n');
  const loadedText = () => page.textContent('#loaded-text');
  // A real paste.
  await page.click('#clear');
  await page.focus('#input');
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.getElementById('input').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, text);
  assert.equal(await page.inputValue('#input'), '');
  assert.match(await loadedText(), /^5,000 lines loaded \(pasted, /);
  await page.click('#decode');
  await page.waitForSelector('#summary[data-state="done"]');
  assert.match(await page.textContent('#summary'), /^5,000 lines: 5,000 decoded/);
  // Edit them in the box: the lines go there, as they were.
  await page.click('#loaded-edit');
  assert.equal(await page.inputValue('#input'), text);
  assert.equal(await page.isHidden('#loaded'), true);
  // A value set by a script, with the input event a paste sends.
  await page.evaluate((t) => {
    const input = document.getElementById('input');
    input.value = `${t}\n${t}`;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
  assert.equal(await page.inputValue('#input'), '');
  assert.match(await loadedText(), /^10,000 lines loaded/);
  // Typing in the box replaces them.
  await page.fill('#input', code);
  assert.equal(await page.isHidden('#loaded'), true);
  // A dropped file, with CRLF line ends, after the line in the box.
  await page.evaluate((t) => {
    const data = new DataTransfer();
    data.items.add(new File([t.replace(/\n/g, '\r\n')], 'codes.txt', { type: 'text/plain' }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, text);
  await page.waitForFunction(() => /loaded/.test(document.getElementById('loaded-text').textContent));
  assert.match(await loadedText(), /^5,001 lines loaded \(from codes\.txt, /);
  assert.equal(await page.inputValue('#input'), '');
  const records = await runLoaded('decode');
  assert.equal(records.length, 5001);
  assert.ok(records.every((r) => r.ok));
  // One line: "1 line".
  await page.click('#clear');
  await runPage('decode', [code]);
  assert.match(await page.textContent('#summary'), /^1 line: 1 decoded/);
});

test('a large download, made by helpers: 50,000 lines encoded, each record the line\'s', async () => {
  const at = '2024-05-17T13:45:31.000Z';
  const ids = Array.from({ length: 50000 }, (_, i) => (i % 997 === 5 ? 'x'.repeat(80) : `USB\\VID_${(i % 65536).toString(16).padStart(4, '0')}&PID_${i}`));
  // Past the box's size: loaded, as a paste of it is.
  await page.fill('#at', at);
  await page.evaluate((text) => {
    const input = document.getElementById('input');
    input.value = text;
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, ids.join('\n'));
  const records = await runLoaded('encode');
  assert.equal(records.length, ids.length);
  for (let i = 0; i < ids.length; i += 613) {
    if (ids[i].length > 73) {
      assert.deepEqual([records[i].line, records[i].ok, records[i].status], [i + 1, false, valdrin.Status.E_TEXT_LENGTH]);
    } else {
      assert.deepEqual(records[i], { line: i + 1, ok: true, code: valdrin.encrypt(ids[i], { at: new Date(at) }), made: records[i].made });
      assert.equal(valdrin.decrypt(records[i].code), ids[i]);
    }
  }
  assert.ok(records.every((r, i) => r.line === i + 1));
});

test('Stop: the rows done so far stay, and are what the downloads hold', async () => {
  const code = vectors.encrypt[0][2];
  await page.evaluate((c) => { document.getElementById('input').value = new Array(500000).fill(c).join('\n'); }, code);
  // Stop is pressed from inside the page the moment the first rows are in: a
  // click sent from here can arrive after a busy machine has ended the run.
  await page.evaluate(() => {
    window.stopPressed = new Promise((resolve) => {
      const progressText = document.getElementById('progress-text');
      const watch = new MutationObserver(() => {
        if (!/^[\d,]+ of 500,000 lines/.test(progressText.textContent)) return;
        watch.disconnect();
        const stop = document.getElementById('stop');
        resolve(!stop.hidden);
        stop.click();
      });
      watch.observe(progressText, { childList: true, characterData: true, subtree: true });
    });
  });
  await page.click('#decode');
  const visible = await page.evaluate(() => window.stopPressed);
  assert.equal(visible, true, 'Stop is shown while the run goes on');
  await page.waitForSelector('#summary[data-state="done"]');
  const summary = await page.textContent('#summary');
  const done = Number(/^([\d,]+) of /.exec(summary)[1].replace(/,/g, ''));
  assert.match(summary, /Stopped\.$/);
  assert.ok(done > 0 && done < 500000, summary);
  downloadNames.length = 0;
  const records = await downloads();
  const names = downloadNames.slice();
  // The last record says the file is partial, and the names say so too.
  const last = records.pop();
  assert.deepEqual([last.partial, last.done, last.lines], [true, records.length, 500000]);
  assert.match(last.error, /^partial: the run was stopped after \d+ of 500000 lines/);
  assert.deepEqual(names.sort(), ['valdrin-decode-partial.csv', 'valdrin-decode-partial.jsonl']);
  assert.equal(records.length, done, `${records.length} records, ${done} done`);
  assert.ok(records.every((r, i) => r.line === i + 1 && r.ok));
  assert.equal(await page.isHidden('#stop'), true);
});

test('the wording table: every sentence about a code is the library\'s, as tests/wording.txt has it', async () => {
  const rows = [];
  let holds = false;
  for (const line of readFileSync(join(dirname(env('VALDRIN_VECTORS')), 'wording.txt'), 'latin1').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const [kind, a, b, c, d] = line.split('\t');
    if (kind === 'settings') holds = a === '_.:+-/=@~]' && b === '55838' && c === '65279' && d === '50502';
    else if (holds && kind === 'explain') rows.push([unescape(a), unescape(b ?? '')]);
  }
  // A line holds no line break; a line the library reads as blank (the
  // empty code) is no item, and one that needed cleaning is worded as a
  // line, not as the code alone.
  const usable = rows.filter(([code]) => !/[\r\n]/.test(code) && code === code.replace(/^[ \t-\r]+|[ \t-\r]+$/g, '') &&
    !valdrin.readLine(code, { likely: false }).blank);
  assert.ok(usable.length > 10, `${usable.length} rows`);
  const records = await runPage('decode', usable.map(([code]) => code));
  assert.equal(records.length, usable.length);
  usable.forEach(([code, sentence], i) => {
    const r = records[i];
    // The table words a code's bytes; the page takes text, where a byte
    // past 0x7F is a character (U+0080 to U+00FF), worded as the library
    // words that line.
    const want = /^[\x00-\x7f]*$/.test(code) ? sentence : (({ ok, warning, error }) => (ok ? warning ?? '' : error))(
      valdrin.record(code, { likely: false }));
    assert.equal(r.ok ? (r.warning ?? '') : r.error, want, `row ${i + 1}: ${JSON.stringify(code)}`);
  });
});

test('a mistyped code: rejected or suspect, with its suggestions as buttons that mend the line', async () => {
  const id = 'PCI\\VEN_8086&DEV_15B8';
  const code = valdrin.encrypt(id, { at: Date.UTC(2024, 4, 17, 19, 35, 0, 123) });
  // A symbol of the last text byte changed: a text no device ID can be.
  let typo = null;
  for (let p = code.length - 3; p < code.length && !typo; ++p) {
    for (const c of '_.:+-/=@~]') {
      const t = code.slice(0, p) + c + code.slice(p + 1);
      if (t === code) continue;
      try {
        if (valdrin.decode(t).suspect && valdrin.suggest(t, { max: 3 }).some((g) => g.code === code)) { typo = t; break; }
      } catch { /* rejected */ }
    }
  }
  assert.ok(typo, 'a suspect typo');
  const rejected = code.slice(0, 50) + '#' + code.slice(51);
  const records = await runPage('decode', [typo, rejected]);
  assert.equal(records[0].ok, true);
  assert.ok(records[0].suspect && records[0].suggestions.some((g) => g.code === code));
  assert.equal(records[1].ok, false);
  assert.equal(records[1].suggestions[0].code, code);
  const [suspectRow, rejectedRow] = await rowsOfView();
  assert.equal(suspectRow.suspect, '1');
  assert.equal(suspectRow.status, '0');
  assert.ok(suspectRow.error.startsWith(records[0].warning));
  assert.ok(rejectedRow.error.startsWith(records[1].error));
  const buttons = await page.$$eval('#results tr[data-line="2"] button.suggestion', (b) => b.map((x) => x.textContent));
  // Each suggestion says the edit it makes.
  const g = records[1].suggestions[0];
  assert.equal(buttons[0], `Did you mean ${id}? (symbol ${g.position}: # becomes ${code[g.position - 1]})`);
  await shot('typo-suggested', true);
  // Taken under the error filter: that line alone decoded, the row kept in
  // view and focused, marked as mended, the code it came as beside it.
  await page.selectOption('#filter', 'errors');
  await page.waitForFunction(() => document.getElementById('table').getAttribute('aria-rowcount') === '2');
  await page.click('#results tr[data-line="2"] button.suggestion');
  await page.waitForSelector('#results tr[data-line="2"][data-mended="1"][data-status="0"]');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.line), '2');
  assert.equal(await page.inputValue('#input'), [typo, rejected].join('\n'));
  const row = await page.$eval('#results tr[data-line="2"]', (tr) => ({
    text: tr.querySelector('.text code').textContent, note: tr.querySelector('.mended').textContent,
    mark: [...tr.querySelectorAll('.mended mark')].map((m) => m.textContent) }));
  assert.equal(row.text, id);
  assert.ok(row.note.startsWith(`Mended: symbol ${g.position}: # becomes ${code[g.position - 1]}. It came as `), row.note);
  assert.deepEqual(row.mark, ['#', code[g.position - 1]]);
  await shot('typo-mended', true);
  // In the filter and the downloads.
  await page.selectOption('#filter', 'mended');
  await page.waitForFunction(() => document.getElementById('table').getAttribute('aria-rowcount') === '2');
  assert.equal(await page.textContent('#filter option[value="mended"]'), 'Mended rows (1)');
  assert.equal(await page.textContent('#filter option[value="errors"]'), 'Rows with an error (0)');
  await page.selectOption('#filter', 'all');
  await page.waitForFunction(() => document.getElementById('table').getAttribute('aria-rowcount') === '3');
  const mended = await downloads();
  assert.deepEqual([mended[1].ok, mended[1].text, mended[1].mended], [true, id, { from: rejected, edit: g.edit, position: g.position }]);
  assert.equal(mended[0].mended, undefined);
  // Undo: the line as it came, rejected again, the focus still on it.
  await page.click('#results tr[data-line="2"] button.undo');
  await page.waitForSelector('#results tr[data-line="2"]:not([data-mended])');
  assert.equal(await page.getAttribute('#results tr[data-line="2"]', 'data-status'), String(records[1].status));
  assert.equal(await page.evaluate(() => document.activeElement.dataset.line), '2');
  const undone = await downloads();
  assert.deepEqual(undone[1], records[1]);
});

test('suggestions that give different device IDs: the part where they differ is marked', async () => {
  // A rejected code whose suggestions decode to more than one text.
  const at = Date.UTC(2024, 4, 17, 19, 35, 0, 123);
  let line = null;
  for (let k = 0; k < 200 && !line; ++k) {
    const code = valdrin.encrypt(`USB\\VID_${(0x1000 + k * 37).toString(16).toUpperCase()}&PID_C52B`, { at: at + k * 1000 });
    for (let p = 40; p < code.length && !line; p += 3) {
      const t = code.slice(0, p) + code.slice(p + 1);
      const texts = new Set(valdrin.suggest(t, { max: 3 }).map((g) => g.text));
      if (texts.size > 1) line = t;
    }
  }
  assert.ok(line, 'a code with suggestions of different texts');
  await runPage('decode', [line]);
  const shownSuggestions = await page.$$eval('#results tr[data-line="1"] button.suggestion', (b) => b.map((x) => ({
    text: x.querySelector('code').textContent, differs: x.querySelector('mark.differs')?.textContent ?? null })));
  const texts = valdrin.suggest(line, { max: 3 }).map((g) => g.text);
  assert.deepEqual(shownSuggestions.map((x) => x.text), texts.map(shown));
  // Every text's differing part marked, the rest the same in all.
  for (const x of shownSuggestions) assert.ok(x.differs !== null && x.differs.length > 0, JSON.stringify(x));
  const rest = shownSuggestions.map((x) => x.text.replace(x.differs, '\0'));
  assert.equal(new Set(rest).size, 1, JSON.stringify(rest));
});

test('"Made at": the likely reading and the readings the code cannot tell from it, as equal alternatives', async () => {
  const code = valdrin.encrypt('PCI\\VEN_8086&DEV_15B8', { at: Date.UTC(2024, 4, 17, 19, 35, 0, 123), exact: true });
  await runPage('decode', [code]);
  const likely = valdrin.likely(code);
  const [row] = await rowsOfView();
  assert.ok(likely.alternatives.length > 0);
  const time = (d) => iso(d).slice(11, -1);
  const n = likely.alternatives.length;
  assert.ok(row.made.startsWith(`${iso(likely.reading).replace('T', ' ').slice(0, -1)} UTC`), row.made);
  assert.ok(row.made.includes(`or ${n} other ${n === 1 ? 'time' : 'times'}: the code cannot tell which`), row.made);
  // The others behind it, opened by a click; the date only where the day differs.
  const day = iso(likely.reading).slice(0, 10);
  await page.click('#results tr[data-line="1"] .others summary');
  const others = await page.$$eval('#results tr[data-line="1"] .others li', (li) => li.map((x) => x.textContent));
  assert.deepEqual(others, likely.alternatives.map((d) => (iso(d).slice(0, 10) === day ? time(d) : iso(d).replace('T', ' ').slice(0, -1))));
  assert.ok(await page.isVisible('#results tr[data-line="1"] .others li'));
  // Copy copies the likely reading.
  await page.evaluate(() => {
    window.copied = null;
    navigator.clipboard.writeText = async (text) => { window.copied = text; };
  });
  await page.click('#results tr[data-line="1"] button[data-copy="made"]');
  await page.waitForFunction(() => window.copied !== null);
  assert.equal(await page.evaluate(() => window.copied), iso(likely.reading));
  await shot('made-at', true);
});

test('no request left the page', () => {
  assert.deepEqual(ownRequests(), [pageUrl]);
});
