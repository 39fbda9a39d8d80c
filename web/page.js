// SPDX-License-Identifier: MIT
// The page's behaviour. `valdrin` is the npm package's interface, bundled
// into the page with the WebAssembly module; every decision about a code
// (its text, its times, its faults) is the library's.
const $ = (id) => document.getElementById(id);
const input = $('input');
const results = $('results');
const progress = $('progress');
const summary = $('summary');
const atField = $('at');
const stopButton = $('stop');
$('version').textContent = valdrin.version;

const kEntities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
const esc = (s) => s.replace(/[&<>"']/g, (c) => kEntities[c]);
const hex2 = (c) => c.toString(16).toUpperCase().padStart(2, '0');

// A text as HTML, every byte outside printable ASCII shown as its value.
function visible(text) {
  let out = '';
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    out += c >= 0x20 && c < 0x7f ? esc(text[i])
      : `<span class="byte" title="byte 0x${hex2(c)}, not printable ASCII">\\x${hex2(c)}</span>`;
  }
  return out;
}

const local = new Intl.DateTimeFormat(undefined, {
  weekday: 'short', year: 'numeric', month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit',
  second: '2-digit', fractionalSecondDigits: 3, timeZoneName: 'short',
});
// YYYY-MM-DDTHH:MM:SS.mmmZ, the year as it is (1601 to 30827), unlike
// toISOString's +030827.
function iso(d) {
  const p = (v, n) => String(v).padStart(n, '0');
  return `${p(d.getUTCFullYear(), 4)}-${p(d.getUTCMonth() + 1, 2)}-${p(d.getUTCDate(), 2)}T` +
    `${p(d.getUTCHours(), 2)}:${p(d.getUTCMinutes(), 2)}:${p(d.getUTCSeconds(), 2)}.${p(d.getUTCMilliseconds(), 3)}Z`;
}
const utcText = (d) => iso(d).replace('T', ' ').replace('Z', ' UTC');

// Which of the readings a code was most likely made at. Readings close
// together (256 ms, 37 minutes or a day apart) are alternatives of one
// moment: of the latest such group up to a day from now (a code is not made
// in the future), the earliest; else the earliest of all.
const kGroupMs = 2 * 86400000;
function likeliest(times, now) {
  let best = -1;
  for (let i = 0; i < times.length && times[i] <= now + 86400000; ++i) best = i;
  if (best < 0) return 0;
  while (best > 0 && times[best] - times[best - 1] < kGroupMs) --best;
  return best;
}

function madeCell(readings, times, chosen, line) {
  if (readings.length === 0) return '<td role="cell" class="made"></td>';
  const d = readings[chosen];
  const near = [];
  for (let i = chosen - 1; i >= 0 && times[chosen] - times[i] < kGroupMs; --i) near.unshift(readings[i]);
  for (let i = chosen + 1; i < times.length && times[i] - times[chosen] < kGroupMs; ++i) near.push(readings[i]);
  const rest = readings.length - 1 - near.length;
  let others = '';
  if (near.length) others += `or ${near.map((r) => utcText(r).replace(' UTC', '')).join(', ')} UTC`;
  if (rest) others += `${others ? '; ' : ''}${rest} more in other years`;
  return `<td role="cell" class="made"><span class="utc mono">${utcText(d)}</span>` +
    `<button type="button" class="copy" data-copy="made" aria-label="Copy the UTC time of line ${line}">Copy</button>` +
    `<span class="local">${esc(local.format(d))} (local)</span>` +
    (others ? `<span class="others">${esc(others)}</span>` : '') + '</td>';
}

// A line with the symbols from position (1-based) for length marked; long
// stretches around the mark are shortened.
function marked(line, position, length) {
  const cut = (s, keepEnd) => s.length <= 120 ? esc(s)
    : keepEnd ? `…(${s.length - 100} more) ${esc(s.slice(-100))}` : `${esc(s.slice(0, 100))} …(${s.length - 100} more)`;
  if (position < 1) return `<code class="line">${cut(line, false)}</code>`;
  const a = position - 1, b = a + length;
  return `<code class="line">${cut(line.slice(0, a), true)}<mark>${cut(line.slice(a, b), false)}</mark>` +
    `${cut(line.slice(b), false)}</code>`;
}

const kFieldNames = { key: 'key field (symbols 1–9)', multiplier: 'multiplier field (symbols 10–24)',
                      addend: 'addend field (symbols 25–39)', body: 'body' };

// Where the fault lies, in words, from the library's diagnosis.
function where(d, code) {
  const span = d.length > 1 ? `symbols ${d.position}–${d.position + d.length - 1}` : `symbol ${d.position}`;
  switch (d.status) {
  case valdrin.Status.E_CODE_LENGTH:
    if (d.position === 0) return `It has ${code.length} symbols, fewer than the 39 of a header.`;
    if (d.position > 258) return `It has ${code.length} symbols: ${d.length} past the longest code, 258.`;
    return `It has ${code.length} symbols: the last group of three, ${span}, is incomplete.`;
  case valdrin.Status.E_SYMBOL: {
    const c = code.charCodeAt(d.position - 1);
    const shown = c > 0x20 && c < 0x7f ? `'${code[d.position - 1]}'` : `U+${c.toString(16).toUpperCase().padStart(4, '0')}`;
    return `${span[0].toUpperCase()}${span.slice(1)}, ${shown}, in the ${kFieldNames[d.field]}, is not a code symbol.`;
  }
  case valdrin.Status.E_HEADER:
    return d.length === 3 ? `${span[0].toUpperCase()}${span.slice(1)}, in the ${kFieldNames[d.field]}, are no byte a writer makes.`
      : `The ${kFieldNames[d.field]} holds a value no writer makes.`;
  case valdrin.Status.E_BODY:
    return `Text byte ${(d.position - 40) / 3 + 1}, ${span}, is no byte a writer makes.`;
  default:
    return '';
  }
}

const sentence = (s) => s[0].toUpperCase() + s.slice(1) + '.';

// Copy values, by line number.
let copies = [];

function decodeRow(line, n, now) {
  const code = line.trim();
  const d = valdrin.check(code);
  if (d.status !== valdrin.Status.OK) {
    copies[n] = {};
    return [d.status, `<tr role="row" data-status="${d.status}" data-line="${n}"><td role="cell" class="n">${n}</td><td role="cell" class="text"></td>` +
      `<td role="cell" class="made"></td><td role="cell" class="error"><span class="message">${esc(sentence(d.message))}</span> ` +
      `${esc(where(d, code))}${marked(code, d.position, d.length)}</td></tr>`];
  }
  const text = valdrin.decrypt(code);
  const { readings } = valdrin.inspect(code);
  const times = readings.map((r) => r.getTime());
  const chosen = likeliest(times, now);
  copies[n] = { text, made: readings.length ? iso(readings[chosen]) : '' };
  return [0, `<tr role="row" data-status="0" data-line="${n}"><td role="cell" class="n">${n}</td><td role="cell" class="text"><code>${visible(text)}</code>` +
    `<button type="button" class="copy" data-copy="text" aria-label="Copy the device ID of line ${n}">Copy</button></td>` +
    `${madeCell(readings, times, chosen, n)}<td role="cell" class="error"></td></tr>`];
}

function encodeRow(line, n, at) {
  const from = at ?? Date.now();
  let code;
  try {
    code = valdrin.encrypt(line, { at: from });
  } catch (e) {
    copies[n] = {};
    const status = e instanceof valdrin.ValdrinError ? e.status : 'type';
    const bad = line.search(/[^\u0001-\u00ff]/);
    const mark = status === 'type' && bad >= 0 ? marked(line, bad + 1, line.codePointAt(bad) > 0xffff ? 2 : 1)
      : marked(line, 0, 0);
    return [status, `<tr role="row" data-status="${status}" data-line="${n}"><td role="cell" class="n">${n}</td><td role="cell" class="text"></td>` +
      `<td role="cell" class="made"></td><td role="cell" class="error"><span class="message">${esc(sentence(e.message))}</span>${mark}</td></tr>`];
  }
  const { readings } = valdrin.inspect(code);
  const times = readings.map((r) => r.getTime());
  // The reading the code was made at: the first from `from` on.
  let chosen = times.findIndex((t) => t >= from);
  if (chosen < 0) chosen = 0;
  copies[n] = { text: code, made: iso(readings[chosen]) };
  return [0, `<tr role="row" data-status="0" data-line="${n}"><td role="cell" class="n">${n}</td><td role="cell" class="text"><code>${esc(code)}</code>` +
    `<button type="button" class="copy" data-copy="text" aria-label="Copy the code of line ${n}">Copy</button></td>` +
    `${madeCell(readings, times, chosen, n)}<td role="cell" class="error"></td></tr>`];
}

// The #at field: empty for now, else an ISO 8601 time, UTC unless it names
// an offset. Returns milliseconds, null for now, or undefined when it is no
// time at all.
function chosenTime() {
  const s = atField.value.trim();
  if (s === '') return null;
  const m = /^(\d{4,5})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,3}))?)?(Z|[+-]\d{2}:?\d{2})?$/i.exec(s);
  if (!m) return undefined;
  const f = [1, 2, 3, 4, 5, 6].map((i) => Number(m[i] ?? 0));
  const ms = Number((m[7] ?? '0').padEnd(3, '0'));
  const date = new Date(0);
  date.setUTCFullYear(f[0], f[1] - 1, f[2]);
  date.setUTCHours(f[3], f[4], f[5], ms);
  // A month 13 or a 31 April rolls over in a Date: it is no calendar time.
  const back = [date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate(), date.getUTCHours(),
                date.getUTCMinutes(), date.getUTCSeconds()];
  if (!back.every((v, i) => v === f[i])) return undefined;
  let t = date.getTime();
  if (m[8] && m[8].toUpperCase() !== 'Z') {
    const sign = m[8][0] === '-' ? -1 : 1;
    const digits = m[8].slice(1).replace(':', '');
    t -= sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2))) * 60000;
  }
  return t;
}

function splitLines(text) {
  const lines = text.split(/\r\n|\n|\r/);
  if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
  return lines;
}

let job = 0;
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

async function run(mode) {
  const mine = ++job;
  let at = null;
  if (mode === 'encode') {
    at = chosenTime();
    atField.setAttribute('aria-invalid', String(at === undefined));
    if (at === undefined) {
      summary.textContent = `"${atField.value}" is no ISO 8601 time such as 2024-05-17T13:45:30.123Z; ` +
        'leave the field empty for now.';
      atField.focus();
      return;
    }
  }
  const lines = input.value === '' ? [] : splitLines(input.value);
  copies = new Array(lines.length + 1);
  results.textContent = '';
  results.dataset.state = 'running';
  results.dataset.mode = mode;
  progress.max = Math.max(lines.length, 1);
  progress.value = 0;
  progress.hidden = false;
  stopButton.hidden = false;
  const now = Date.now();
  let good = 0;
  // Rows go into the document a thousand or so at a time (the first at once):
  // each insertion costs the browser work over every chunk already there,
  // so fewer, larger chunks keep a large paste's total time near linear.
  let pending = '', pendingRows = 0, flushed = 0;
  const flush = () => {
    results.insertAdjacentHTML('beforeend', `<tbody role="rowgroup" class="chunk" ` +
      `style="contain-intrinsic-size: auto ${pendingRows * 90}px">${pending}</tbody>`);
    pending = '';
    pendingRows = 0;
    ++flushed;
  };
  for (let i = 0; i < lines.length;) {
    // About 25 ms of work at a time, so that the page keeps answering.
    const start = performance.now();
    const first = i;
    let html = '';
    do {
      const [status, row] = mode === 'decode' ? decodeRow(lines[i], i + 1, now) : encodeRow(lines[i], i + 1, at);
      if (status === 0) ++good;
      html += row;
      ++i;
    } while (i < lines.length && performance.now() - start < 25);
    // Until it has been laid out once, a chunk out of view counts as rows of
    // a typical height.
    pending += html;
    pendingRows += i - first;
    if (flushed === 0 || pendingRows >= 1000 || i === lines.length) flush();
    progress.value = i;
    summary.textContent = `${i.toLocaleString()} of ${lines.length.toLocaleString()} lines…`;
    await nextTask();
    if (mine !== job) {
      // Stopped: the rows done so far stay shown. A newer run has its own.
      if (results.dataset.state === 'stopped' && pendingRows > 0) flush();
      return;
    }
  }
  const verb = mode === 'decode' ? 'decoded' : 'encoded';
  summary.textContent = lines.length === 0 ? 'No lines to ' + mode + '.'
    : `${lines.length.toLocaleString()} lines: ${good.toLocaleString()} ${verb}, ` +
      `${(lines.length - good).toLocaleString()} with an error.`;
  progress.hidden = true;
  stopButton.hidden = true;
  results.dataset.state = 'done';
}

function stop() {
  ++job;
  summary.textContent += ' Stopped.';
  progress.hidden = true;
  stopButton.hidden = true;
  results.dataset.state = 'stopped';
}

async function copy(value, button) {
  try {
    await navigator.clipboard.writeText(value);
  } catch {
    const area = document.createElement('textarea');
    area.value = value;
    document.body.append(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
  const label = button.textContent;
  button.textContent = 'Copied';
  setTimeout(() => { button.textContent = label; }, 1200);
}

$('decode').addEventListener('click', () => run('decode'));
$('encode').addEventListener('click', () => run('encode'));
stopButton.addEventListener('click', stop);
input.addEventListener('keydown', (e) => {
  if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
    e.preventDefault();
    run(e.shiftKey ? 'encode' : 'decode');
  }
});
atField.addEventListener('keydown', (e) => {
  if (e.key === 'Enter') run('encode');
});
results.addEventListener('click', (e) => {
  const button = e.target.closest('button.copy');
  if (!button) return;
  const n = Number(button.closest('tr').dataset.line);
  copy(copies[n]?.[button.dataset.copy] ?? '', button);
});

async function load(files) {
  const texts = await Promise.all([...files].map((f) => f.text()));
  const joined = texts.join('\n');
  input.value = input.value === '' ? joined : `${input.value.replace(/\n?$/, '\n')}${joined}`;
  summary.textContent = `Loaded ${[...files].map((f) => f.name).join(', ')}: ` +
    `${splitLines(input.value).length.toLocaleString()} lines. Decode or encode them.`;
}
$('file').addEventListener('change', (e) => load(e.target.files));
document.addEventListener('dragover', (e) => {
  e.preventDefault();
  input.classList.add('dropping');
});
document.addEventListener('dragleave', () => input.classList.remove('dropping'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  input.classList.remove('dropping');
  if (e.dataTransfer?.files.length) load(e.dataTransfer.files);
});
