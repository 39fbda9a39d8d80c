// SPDX-License-Identifier: MIT
// The page's behaviour. `valdrin` is the npm package's interface, bundled
// into the page with the WebAssembly module; every decision about a code
// (its text, its times, its faults) is the library's.
//
// This one script runs twice: in the page, where it draws, and in a Web
// Worker made from the page's own script text, where it works through the
// lines. The worker holds every line and result of a run; the page holds
// each line's status and works out the details of the rows in view only.

// Status of a line the package refuses before the library sees it (a
// character that is no byte), beside the library's negative ones.
const kTypeStatus = 1;
// The lines of a decoding that are no item of their own, as the library
// reads them: a blank line (no error, no record), and the second line of a
// code wrapped over two, whose item, row and record are its first line's.
const kBlank = 2;
const kJoined = 3;

// YYYY-MM-DDTHH:MM:SS.mmmZ as the library writes a reading, the year as it
// is (1601 to 30827), unlike toISOString's +030827.
const iso = (d) => valdrin.formatTime(d);

const hex2 = (c) => c.toString(16).toUpperCase().padStart(2, '0');

// Characters that would not show as themselves where a pasted line is shown:
// controls, the bidirectional controls and the other format characters (an
// override reorders the text around it, a zero-width space hides), line and
// paragraph separators, spaces other than U+0020, combining marks (they draw
// over their neighbours), fillers that draw nothing, private-use characters
// and lone surrogates.
const kHidden = /[\p{Cc}\p{Cf}\p{Co}\p{Cs}\p{M}\p{Zl}\p{Zp}\u00a0\u1680\u2000-\u200a\u202f\u205f\u3000\u115f\u1160\u3164\uffa0\u2800]/gu;
// The escape a hidden character is shown as: \xHH up to U+00FF, as a byte
// of a text is, \uHHHH and \u{HHHHH} beyond.
function escapeOf(ch) {
  const c = ch.codePointAt(0);
  if (c < 0x100) return `\\x${hex2(c)}`;
  const h = c.toString(16).toUpperCase();
  return c < 0x10000 ? `\\u${h.padStart(4, '0')}` : `\\u{${h}}`;
}
// A pasted line as plain text with its hidden characters escaped.
const plainLine = (line) => line.replace(kHidden, escapeOf);
// A decoded text as plain text: each byte outside printable ASCII as \xHH.
const plainText = (text) => text.replace(/[^\x20-\x7e]/g, (c) => `\\x${hex2(c.charCodeAt(0))}`);
const textHex = (text) => {
  let s = '';
  for (let i = 0; i < text.length; ++i) s += text.charCodeAt(i).toString(16).padStart(2, '0');
  return s;
};

// Reading a decoding's lines is the library's alone (valdrin_read_next,
// through the package's readLines): what is cleaned or found, what a blank
// line is, which two lines are one wrapped code, and the record of each
// item. The page keeps the lines as it split them (at LF, a CR before it
// being the line end's, as the command-line tool reads them) and gives the
// library an item's lines again when it needs its verdict or record.
//
// The item whose first line is `line` (and `next` its second, for a code
// wrapped over two; null for none) as the library reads it: its verdict,
// and its record when asked. The text given starts with an empty line, so that a byte order
// mark starting line i is read as the line's, as it is within a paste, and
// each line ends in a line feed, as within a paste, so that an empty line
// is one.
function readItem(line, next, now, record) {
  const text = next === null ? `\n${line}\n` : `\n${line}\n${next}\n`;
  return valdrin.readLines(text, { now, record })[1];
}
// The record of an item, numbered as the item's first line in the paste.
// A wrapped code's record names its two lines, which the library counted
// from the text it was given.
function itemRecord(line, next, n, now) {
  const { record } = readItem(line, next, now, true);
  return { ...record, line: n, ...(record.lines ? { lines: [n, n + 1] } : {}) };
}
// The reading a code made from `from` on was made at: the first from there.
function madeFrom(code, from) {
  const { readings } = valdrin.inspect(code);
  return readings.find((r) => r.getTime() >= from) ?? readings[0];
}
function encodeRecord(line, n, from, code = null) {
  try {
    code ??= valdrin.encrypt(line, { at: from });
    return { line: n, ok: true, code, made: iso(madeFrom(code, from)) };
  } catch (e) {
    const status = e instanceof valdrin.ValdrinError ? e.status : null;
    return { line: n, ok: false, status, error: e.message };
  }
}

// A turn of the event loop without setTimeout's clamping, so that messages
// are seen between two batches of work.
function turns() {
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()();
  return () => new Promise((resolve) => {
    waiting.push(resolve);
    channel.port2.postMessage(0);
  });
}

if (typeof document === 'undefined') worker(); else page();

// ---------------------------------------------------------------------------
// The worker: one run's lines and results, the views of the filter, the
// downloads.
function worker() {
  let run = null, pieces = null;
  const nextTurn = turns();

  // The view: which lines the filter and the find text let through.
  let view = { id: 0, filter: 'all', find: '' };
  const passes = (i) => {
    const status = run.status[i];
    if (view.filter === 'errors' && (status === 0 || status === kBlank || status === kJoined)) return false;
    if (view.filter === 'suspect' && run.suspect[i] === 0) return false;
    if (view.filter === 'mended' && !run.mends.has(i)) return false;
    if (view.find === '') return true;
    const line = run.mends.get(i)?.code ?? run.lines[i];
    return line.toLowerCase().includes(view.find) || (run.texts[i] ?? '').toLowerCase().includes(view.find);
  };
  const identity = () => view.filter === 'all' && view.find === '';
  function matches(from, to) {
    if (identity()) return null;
    const out = [];
    for (let i = from; i < to; ++i) if (passes(i)) out.push(i);
    return Uint32Array.from(out);
  }

  async function start({ id, mode, text, from, now }) {
    // A line ends at LF or CRLF, as the command-line tool and the library
    // read them (a textarea turns CRLF into LF; a file or a large paste
    // comes with them as they are); a lone CR is a character of its line.
    // Each line's place in the text goes to the page, which draws its row
    // from there.
    let lines = [];
    const at = [];
    if (!text.includes('\r')) {
      if (text !== '') lines = text.split('\n');
      if (lines.length > 1 && lines[lines.length - 1] === '') lines.pop();
      for (let i = 0, p = 0; i < lines.length; ++i) {
        at.push(p);
        p += lines[i].length + 1;
      }
    } else {
      const ends = /\r?\n/g;
      let p = 0;
      for (let m = ends.exec(text); m !== null; m = ends.exec(text)) {
        lines.push(text.slice(p, m.index));
        at.push(p);
        p = m.index + m[0].length;
      }
      if (p < text.length) {
        lines.push(text.slice(p));
        at.push(p);
      }
    }
    const count = lines.length;
    const starts = Uint32Array.from(at), lengths = new Uint32Array(count);
    for (let i = 0; i < count; ++i) lengths[i] = lines[i].length;
    run = { id, mode, lines, count, from, now, done: 0, stopped: false,
            status: new Int8Array(count), suspect: new Uint8Array(count), texts: new Array(count),
            counts: { good: 0, errors: 0, suspect: 0, blank: 0 }, mends: new Map() };
    self.postMessage({ op: 'start', id, count, starts, lengths }, [starts.buffer, lengths.buffer]);
    const r = run;
    if (mode === 'decode' && count >= 2 * kReadLines) {
      await readByHelpers(r);
      if (r.stopped || run !== r) return;
    }
    // Here, or from where helpers could not go on.
    while (r.done < count) {
      // About 20 ms of work a batch; each line read once.
      const t0 = performance.now(), first = r.done;
      let i = first;
      if (mode === 'decode') {
        do i = readBatch(r, i, Math.min(count, i + kBatch));
        while (i < count && performance.now() - t0 < 20);
      } else {
        do {
          try {
            r.texts[i] = valdrin.encrypt(lines[i], { at: from });
            ++r.counts.good;
          } catch (e) {
            r.status[i] = e instanceof valdrin.ValdrinError ? e.status : kTypeStatus;
            ++r.counts.errors;
          }
        } while (++i < count && ((i & 15) !== 0 || performance.now() - t0 < 20));
      }
      r.done = i;
      report(r, first);
      await nextTurn();
      if (r.stopped || run !== r) return;
    }
    self.postMessage({ op: 'done', id, counts: r.counts });
  }

  // The library's verdict on an item, into the run: its status (0 when a
  // text was read, the library's negative status when not, kBlank), the
  // suspect flag, the text, and kJoined on the second line of a wrapped
  // code.
  function take(r, i, verdict) {
    r.texts[i] = undefined;
    r.suspect[i] = 0;
    if (verdict.blank) {
      r.status[i] = kBlank;
      ++r.counts.blank;
      return;
    }
    r.status[i] = verdict.ok ? 0 : verdict.status;
    if (verdict.ok) {
      r.texts[i] = verdict.text;
      ++r.counts.good;
      if (verdict.suspect) {
        r.suspect[i] = 1;
        ++r.counts.suspect;
      }
    } else {
      ++r.counts.errors;
    }
    if (verdict.lines === 2) r.status[i + 1] = kJoined;
  }
  // Lines first to end - 1 read by the library, with the line after them,
  // which the last may take as the rest of a wrapped code: returns the line
  // the next item starts at. The verdicts alone (their records are made
  // for the downloads), without the likely readings (made for the rows in
  // view).
  const kBatch = 256;
  function readBatch(r, first, end) {
    const text = `\n${r.lines.slice(first, Math.min(r.count, end + 1)).join('\n')}\n`;
    let next = first;
    for (const { line, verdict } of valdrin.readLines(text, { likely: false, record: false })) {
      // Item 1 is the empty line the text starts with.
      const i = first + line - 2;
      if (i < first) continue;
      if (i >= end) break;
      take(r, i, verdict);
      next = i + Math.max(1, verdict.lines);
    }
    if (next === first) throw new Error(`the library read no item from line ${first + 1}`);
    return next;
  }

  // The lines from `first` to those done, to the page.
  function report(r, first) {
    const status = r.status.slice(first, r.done), suspect = r.suspect.slice(first, r.done);
    const added = matches(first, r.done);
    self.postMessage({ op: 'progress', id: r.id, first, done: r.done, status, suspect, counts: r.counts, view: view.id,
                       added }, [status.buffer, suspect.buffer, ...(added ? [added.buffer] : [])]);
  }
  // The counts of lines from to to - 1, whose verdicts came from a helper.
  function tally(r, from, to) {
    const c = r.counts;
    for (let i = from; i < to; ++i) {
      const status = r.status[i];
      if (status === 0) {
        ++c.good;
        c.suspect += r.suspect[i];
      } else if (status === kBlank) {
        ++c.blank;
      } else if (status !== kJoined) {
        ++c.errors;
      }
    }
  }

  // A decoding's lines read by helpers, workers of this same script, a part
  // of kReadLines lines each, taken in order: the library's reading of a
  // line that holds no code costs about 0.1 ms (its suggestions), and 10^5
  // such lines take seconds on one thread. Each helper reads its part from
  // its first line on, with the line after it. Where the part before took
  // that first line as the rest of a wrapped code, the lines from there are
  // read here until one where an item of the part starts: from an item's
  // first line on, every reading of the lines is the same.
  const kReadLines = 4096;
  async function readByHelpers(r) {
    if (!helperUrl || typeof Worker === 'undefined') return;
    // Two helpers at least, so that every machine runs this path in the tests.
    const k = Math.min(8, Math.max(2, (self.navigator?.hardwareConcurrency ?? 2) - 1));
    const parts = Math.ceil(r.count / kReadLines);
    const results = Array.from({ length: parts }, () => {
      const d = {};
      d.promise = new Promise((resolve, reject) => Object.assign(d, { resolve, reject }));
      d.promise.catch(() => {});
      return d;
    });
    const fail = (message) => { for (const d of results) d.reject(new Error(message)); };
    let handed = 0;
    const hand = (h) => {
      if (handed >= parts) return;
      const j = handed++, a = j * kReadLines, b = Math.min(r.count, a + kReadLines);
      h.postMessage({ op: 'read', part: j, end: b - a, lines: r.lines.slice(a, b + 1) });
    };
    const helpers = [];
    for (let m = 0; m < Math.min(k, parts); ++m) {
      const h = new Worker(helperUrl);
      helpers.push(h);
      h.onerror = (e) => fail(e.message);
      h.onmessage = ({ data }) => {
        if (data.op === 'failed') fail(data.message);
        if (data.op === 'ready') hand(h);
        if (data.op === 'read') {
          results[data.part].resolve(data);
          hand(h);
        }
      };
    }
    try {
      for (let j = 0; j < parts; ++j) {
        const part = await results[j].promise;
        if (r.stopped || run !== r) return;
        merge(r, j * kReadLines, part);
      }
    } catch {
      // No helper: the lines from r.done on are read here.
    } finally {
      for (const h of helpers) h.terminate();
    }
  }
  // A helper's part, lines a to a + part.end - 1, into the run.
  function merge(r, a, part) {
    const b = a + part.end, first = r.done;
    let at = first;
    while (at < b && part.status[at - a] === kJoined) at = readBatch(r, at, at + 1);
    if (at < b) {
      const from = at - a;
      r.status.set(part.status.subarray(from, part.end), at);
      r.suspect.set(part.suspect.subarray(from, part.end), at);
      for (let i = from; i < part.end; ++i) r.texts[a + i] = part.texts[i];
      tally(r, at, b);
      // The line after the part, when its last item took it.
      at = a + part.next;
      if (at > b) r.status[b] = kJoined;
    }
    r.done = at;
    report(r, first);
  }
  // A helper's part of a decoding: its lines read from the first on, the
  // line after them for a wrapped code to take.
  function readPart({ part, end, lines }) {
    const r = { lines, count: lines.length, status: new Int8Array(lines.length), suspect: new Uint8Array(lines.length),
                texts: new Array(lines.length), counts: { good: 0, errors: 0, suspect: 0, blank: 0 } };
    let next = 0;
    while (next < end) next = readBatch(r, next, Math.min(end, next + kBatch));
    self.postMessage({ op: 'read', part, end, next, status: r.status, suspect: r.suspect, texts: r.texts },
                     [r.status.buffer, r.suspect.buffer]);
  }

  // A suggestion taken for line i (or undone, back to the line as it came):
  // the line read anew, and the counts with it.
  function mend(i, code, mended) {
    const r = run;
    if (r.status[i] === 0) --r.counts.good; else --r.counts.errors;
    if (r.suspect[i]) --r.counts.suspect;
    take(r, i, readItem(code, null, r.now, false).verdict);
    if (mended) r.mends.set(i, mended); else r.mends.delete(i);
  }

  // The downloads: one record per line, in order, as a Blob.
  const kCsvColumns = {
    decode: ['line', 'ok', 'status', 'text', 'text_hex', 'likely', 'likely_alternatives', 'error', 'field', 'position',
             'length', 'suspect_position', 'suspect_byte', 'warning', 'suggestions', 'lines', 'line_character',
             'line_byte', 'code', 'note', 'change_count', 'mended_from', 'mended_edit', 'mended_position'],
    encode: ['line', 'ok', 'status', 'code', 'made', 'error'],
  };
  // RFC 4180, with a leading ' for a text cell that a spreadsheet would run
  // as a formula: one starting with =, +, -, @, or a tab or carriage return
  // (which a spreadsheet drops before reading the rest as a formula).
  const kFormulaStart = /^[=+\-@\t\r]/;
  // The CSV's flat cells: the likely reading and its alternatives, one a
  // line in their cell, the suspect byte's two members, the suggestions'
  // codes, one a line in their cell, and a wrapped code's two lines (the
  // changes a line needed are in words in `note`, member by member in the
  // JSON Lines).
  const flat = (record) => ({ ...record, likely: record.likely?.reading,
                              likely_alternatives: record.likely?.alternatives.join('\n'),
                              suspect_position: record.suspect?.position, suspect_byte: record.suspect?.byte,
                              suggestions: record.suggestions?.map((g) => g.code).join('\n'),
                              mended_from: record.mended?.from, mended_edit: record.mended?.edit,
                              mended_position: record.mended?.position });
  // Only a text cell is guarded: numbers (a status of -4) stay numbers.
  const csvCell = (v) => {
    if (v === undefined || v === null) return '';
    let s = String(v);
    if (typeof v === 'string' && kFormulaStart.test(s)) s = `'${s}`;
    return /[",\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
  };
  // The record of line i of the run, as the downloads hold it: the
  // library's record of its item (judged from the run's time, as its rows
  // are), null for a blank line and for the second line of a wrapped code.
  // Characters U+0080..U+00FF stand for the bytes of a text; as UTF-8 they
  // read back as the same characters, as in the command-line tool's JSON.
  function recordsOf(r) {
    const first = r.first ?? 0;
    return (i) => {
      const n = first + i + 1;
      if (r.mode !== 'decode') return encodeRecord(r.lines[i], n, r.from, r.status[i] === 0 ? r.texts[i] : null);
      if (r.status[i] === kBlank || r.status[i] === kJoined) return null;
      // A mended line's record is its mended code's, with the code it came
      // as beside the library's members.
      const mended = r.mends.get(i);
      if (mended) {
        return { ...itemRecord(mended.code, null, n, r.now),
                 mended: { from: mended.from, edit: mended.edit, position: mended.position } };
      }
      return itemRecord(r.lines[i], r.status[i + 1] === kJoined ? r.lines[i + 1] : null, n, r.now);
    };
  }

  // The rows of r as CSV or JSON Lines text, a megabyte or so a piece.
  function exportRows(r, format, count) {
    const recordAt = recordsOf(r);
    const columns = kCsvColumns[r.mode];
    const parts = [];
    let chunk = '';
    for (let i = 0; i < count; ++i) {
      const record = recordAt(i);
      if (record === null) continue;
      if (format === 'csv') {
        const cells = flat(record);
        chunk += columns.map((c) => csvCell(cells[c])).join(',') + '\r\n';
      } else {
        chunk += JSON.stringify(record) + '\n';
      }
      if (chunk.length > 1 << 20) {
        parts.push(chunk);
        chunk = '';
      }
    }
    parts.push(chunk);
    return parts;
  }

  // A download's rows made by helpers, workers of this same script, each
  // given a part of the lines: a record of a rejected line holds its
  // suggestions, about 0.1 ms each, and 10^5 of them take seconds on one
  // thread. Resolves to their pieces in order, or null where no helper can
  // be had (the rows are then made here).
  let helperUrl = null;
  const kHelperLines = 20000;
  async function exportByHelpers(r, format, progress) {
    // Two helpers at least, so that a machine of two cores gains too and
    // every machine runs this path in the tests.
    const k = Math.min(8, Math.max(2, (self.navigator?.hardwareConcurrency ?? 2) - 1), Math.ceil(r.done / kHelperLines));
    if (!helperUrl || k < 2 || typeof Worker === 'undefined') return null;
    const size = Math.ceil(r.done / k);
    let finished = 0;
    const helpers = [];
    const part = (a, b) => new Promise((resolve, reject) => {
      const h = new Worker(helperUrl);
      helpers.push(h);
      h.onerror = (e) => reject(new Error(e.message));
      h.onmessage = ({ data }) => {
        if (data.op === 'failed') reject(new Error(data.message));
        if (data.op === 'ready') {
          const mends = [...r.mends].filter(([i]) => i >= a && i < b).map(([i, m]) => [i - a, m]);
          // With the line after the part, which its last line's wrapped
          // code may take.
          h.postMessage({ op: 'part', format, mode: r.mode, now: r.now, from: r.from, first: a, mends, done: b - a,
                          lines: r.lines.slice(a, b + 1), texts: r.texts.slice(a, b + 1),
                          status: r.status.slice(a, b + 1) });
        }
        if (data.op === 'part') {
          progress(++finished, k);
          resolve(data.blob);
        }
      };
    });
    try {
      const jobs = [];
      for (let a = 0; a < r.done; a += size) jobs.push(part(a, Math.min(r.done, a + size)));
      return await Promise.all(jobs);
    } catch {
      return null;
    } finally {
      for (const h of helpers) h.terminate();
    }
  }

  async function exportFile(format, progress) {
    const r = run;
    const columns = kCsvColumns[r.mode];
    const parts = format === 'csv' ? [columns.join(',') + '\r\n'] : [];
    parts.push(...(await exportByHelpers(r, format, progress) ?? exportRows(r, format, r.done)));
    // A stopped run's file says so in its last record, which holds no line.
    if (r.done < r.count) {
      const record = { partial: true, done: r.done, lines: r.count,
                       error: `partial: the run was stopped after ${r.done} of ${r.count} lines; this file holds those` };
      parts.push(format === 'csv' ? columns.map((c) => csvCell(record[c])).join(',') + '\r\n' : JSON.stringify(record) + '\n');
    }
    const type = format === 'csv' ? 'text/csv;charset=utf-8' : 'application/jsonl;charset=utf-8';
    return new Blob(parts, { type });
  }

  // The rows the filter and find let through as a table for a ticket:
  // Markdown, and HTML for a rich paste. Texts and lines show their hidden
  // characters as escapes, as the page does.
  function tableOf(r) {
    const recordAt = recordsOf(r);
    const head = ['Line', r.mode === 'decode' ? 'Device ID' : 'Code', 'Made at (UTC)',
                  r.mode === 'decode' ? 'Error or warning' : 'Error'];
    const mdCell = (s) => s.replace(/[\\`*_[\]<>|]/g, '\\$&');
    const mdCode = (s) => (s === '' ? '' : s.includes('`') ? `\`\` ${s.replace(/\|/g, '\\|')} \`\`` : `\`${s.replace(/\|/g, '\\|')}\``);
    const kEntities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };
    const htmlCell = (s) => s.replace(/[&<>"]/g, (c) => kEntities[c]);
    const md = [`| ${head.join(' | ')} |`, `|${head.map((_, k) => (k === 0 ? ' ---: ' : ' --- ')).join('|')}|`];
    const html = [`<table><thead><tr>${head.map((h) => `<th>${htmlCell(h)}</th>`).join('')}</tr></thead><tbody>`];
    let rows = 0;
    for (let i = 0; i < r.done; ++i) {
      if (!passes(i)) continue;
      const record = recordAt(i);
      if (record === null) continue;
      const value = record.ok ? plainText(record.text ?? record.code) : '';
      const made = record.likely ? record.likely.reading + (record.likely.alternatives.length
        ? ` (or ${record.likely.alternatives.length} other ${record.likely.alternatives.length === 1 ? 'time' : 'times'})` : '')
        : record.made ?? '';
      const note = plainLine(record.ok ? record.warning ?? '' : record.error) +
        (record.mended ? `mended (${record.mended.edit} at symbol ${record.mended.position}) from ${record.mended.from}` : '');
      md.push(`| ${record.line} | ${mdCode(value)} | ${made} | ${mdCell(note)} |`);
      html.push(`<tr><td>${record.line}</td><td>${value === '' ? '' : `<code>${htmlCell(value)}</code>`}</td>` +
                `<td>${htmlCell(made)}</td><td>${htmlCell(note)}</td></tr>`);
      ++rows;
    }
    html.push('</tbody></table>');
    return { text: md.join('\n') + '\n', html: html.join('\n'), rows };
  }

  self.onmessage = ({ data }) => {
    switch (data.op) {
    case 'run':
      pieces = { ...data, text: [] };
      // The helpers' script from this worker's own URL: a worker takes no
      // script from a URL the page made (the page has no origin).
      if (data.helperSource && !helperUrl) {
        helperUrl = URL.createObjectURL(new Blob([data.helperSource], { type: 'text/javascript' }));
      }
      delete pieces.helperSource;
      break;
    case 'text':
      pieces.text.push(data.piece);
      break;
    case 'end':
      start({ ...pieces, text: pieces.text.join('') });
      pieces = null;
      break;
    case 'stop':
      // Between two batches: the lines done now are the run's last.
      if (run) {
        run.stopped = true;
        self.postMessage({ op: 'stopped', id: run.id, done: run.done, counts: run.counts });
      } else if (pieces) {
        self.postMessage({ op: 'stopped', id: pieces.id, done: 0, counts: { good: 0, errors: 0, suspect: 0, blank: 0 } });
      }
      break;
    case 'view':
      view = { id: data.view, filter: data.filter, find: data.find.toLowerCase() };
      if (run) {
        const lines = matches(0, run.done);
        self.postMessage({ op: 'view', id: run.id, view: view.id, lines }, lines ? [lines.buffer] : []);
      }
      break;
    case 'export': {
      const { id, request } = data;
      const progress = (done, of) => self.postMessage({ op: 'export-progress', id, request, done, of });
      exportFile(data.format, progress).then(
        (blob) => self.postMessage({ op: 'file', id, request, blob }),
        (e) => self.postMessage({ op: 'file', id, request, error: String(e?.message ?? e) }));
      break;
    }
    case 'part': {
      // A helper's part of a download, the lines from data.first on, as a
      // Blob: the text is encoded here, beside the other helpers.
      const r = { ...data, mends: new Map(data.mends), count: data.done };
      self.postMessage({ op: 'part', blob: new Blob(exportRows(r, data.format, r.done)) });
      break;
    }
    case 'read':
      readPart(data);
      break;
    case 'copy': {
      // One line for each line of the run: a text that would not show on
      // one line as itself (a byte outside printable ASCII) as hex:, then
      // its bytes in hex.
      const out = [];
      for (let i = 0; i < run.done; ++i) {
        const text = run.status[i] === 0 ? run.texts[i] : '';
        out.push(/^[\x20-\x7e]*$/.test(text) ? text : `hex:${textHex(text)}`);
      }
      self.postMessage({ op: 'copied', id: data.id, request: data.request, text: out.join('\n') });
      break;
    }
    case 'mend':
      mend(data.line, data.code, data.mended);
      self.postMessage({ op: 'counts', id: run.id, counts: run.counts });
      break;
    case 'table':
      self.postMessage({ op: 'copied', id: data.id, request: data.request, ...tableOf(run) });
      break;
    }
  };
  self.postMessage({ op: 'ready' });
}

// ---------------------------------------------------------------------------
// The page.
function page() {
  const $ = (id) => document.getElementById(id);
  const input = $('input');
  const results = $('results');
  const viewport = $('viewport');
  const head = document.querySelector('#table .head');
  const spacer = $('spacer');
  const table = $('table');
  const rowsTable = $('rows');
  const win = $('window');
  const progress = $('progress');
  const summary = $('summary');
  const atField = $('at');
  const stopButton = $('stop');
  const progressText = $('progress-text');
  const filter = $('filter');
  const findField = $('find');
  const takeButtons = ['download-csv', 'download-jsonl', 'copy-all', 'copy-table'].map($);
  $('version').textContent = valdrin.version;

  const kEntities = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };
  const esc = (s) => s.replace(/[&<>"']/g, (c) => kEntities[c]);
  const fmt = (n) => n.toLocaleString('en');
  const lineCount = (n) => `${fmt(n)} ${n === 1 ? 'line' : 'lines'}`;

  // A pasted line as HTML, its hidden characters shown as escapes.
  const shownLine = (line) => {
    let out = '', at = 0;
    for (const m of line.matchAll(kHidden)) {
      const c = m[0].codePointAt(0);
      out += esc(line.slice(at, m.index)) + `<span class="byte" title="U+${c.toString(16).toUpperCase().padStart(4, '0')}, ` +
        `a character that does not show as itself">${escapeOf(m[0])}</span>`;
      at = m.index + m[0].length;
    }
    return out + esc(line.slice(at));
  };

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
  const utcText = (d) => iso(d).replace('T', ' ').replace('Z', ' UTC');

  // A line with the symbols from position (1-based) for length marked; long
  // stretches around the mark are shortened.
  function marked(line, position, length) {
    const cut = (s, keepEnd) => s.length <= 120 ? shownLine(s)
      : keepEnd ? `…(${s.length - 100} more) ${shownLine(s.slice(-100))}`
        : `${shownLine(s.slice(0, 100))} …(${s.length - 100} more)`;
    if (position < 1) return `<code class="line">${cut(line, false)}</code>`;
    const a = position - 1, b = a + length;
    return `<code class="line">${cut(line.slice(0, a), true)}<mark>${cut(line.slice(a, b), false)}</mark>` +
      `${cut(line.slice(b), false)}</code>`;
  }

  // "Made at": the likely reading, then the readings the code cannot tell
  // from it behind "or N other times", each with its date when its day is
  // not the likely one's (the year as it is, 1601 to 30827).
  const dayOf = (d) => iso(d).split('T')[0];
  const timeOf = (d) => iso(d).split('T')[1].slice(0, -1);
  function madeCell(made, n) {
    if (!made) return '<td role="cell" class="made"></td>';
    const day = dayOf(made.reading);
    const alternative = (d) => (dayOf(d) === day ? timeOf(d) : `${dayOf(d)} ${timeOf(d)}`);
    const count = made.alternatives.length;
    const others = count === 0 ? ''
      : `<details class="others"><summary>or ${count} other ${count === 1 ? 'time' : 'times'}: the code cannot ` +
        `tell which</summary><ul>${made.alternatives.map((d) => `<li class="mono">${alternative(d)}</li>`).join('')}` +
        '</ul></details>';
    return `<td role="cell" class="made"><span class="utc mono">${day} ${timeOf(made.reading)} UTC</span>` +
      `<button type="button" class="copy" data-copy="made" aria-label="Copy the UTC time of line ${n}">Copy</button>` +
      `<span class="local">${esc(local.format(made.reading))} (local)</span>${others}</td>`;
  }

  // The code as the library read a line (cleaned, found, joined): the
  // verdict holds its UTF-8 bytes.
  const asRead = (v) => utf8Text.decode(Uint8Array.from(v.code, (c) => c.charCodeAt(0)));
  const utf8Text = new TextDecoder();
  // The code with its symbols from position (1-based, counting characters)
  // for length marked.
  function markedSymbols(code, position, length) {
    if (position < 1) return marked(code, 0, 0);
    const chars = [...code];
    const at = chars.slice(0, position - 1).join('').length;
    return marked(code, at + 1, chars.slice(position - 1, position - 1 + length).join('').length);
  }

  // A rejected or suspect code's suggestions, the library's, as buttons
  // that put the code into the line (the best three, as the command-line
  // tool names).
  const kShown = 3;
  // Each says the edit it makes, and where the suggestions give different
  // texts, the part of each text where they differ is marked.
  function suggestionButtons(code, suggestions) {
    const list = suggestions.slice(0, kShown);
    const texts = list.map((g) => g.text);
    let head = 0, tail = 0;
    if (new Set(texts).size > 1) {
      const shortest = Math.min(...texts.map((t) => t.length));
      while (head < shortest && texts.every((t) => t[head] === texts[0][head])) ++head;
      while (tail < shortest - head && texts.every((t) => t[t.length - 1 - tail] === texts[0][texts[0].length - 1 - tail])) ++tail;
    }
    return list.map((g) => {
      const t = g.text;
      const shown = head + tail === 0 || head + tail >= t.length && new Set(texts).size === 1 ? visible(t)
        : `${visible(t.slice(0, head))}<mark class="differs">${visible(t.slice(head, t.length - tail))}</mark>` +
          visible(t.slice(t.length - tail));
      return `<button type="button" class="suggestion" data-code="${esc(g.code)}" data-edit="${g.edit}" ` +
        `data-position="${g.position}">Did you mean <code>${shown}</code>? ` +
        `<span class="edit">(${esc(editWords(code, g))})</span></button>`;
    }).join('');
  }
  // The edit a suggestion makes, in words.
  function editWords(code, g) {
    const p = g.position;
    const symbol = plainLine([...code][p - 1] ?? '');
    switch (g.edit) {
    case 'replace': return `symbol ${p}: ${symbol} becomes ${g.code[p - 1]}`;
    case 'swap': return `symbols ${p} and ${p + 1} swapped`;
    case 'drop': return `symbol ${p} (${symbol}) dropped`;
    default: return `${g.code[p - 1]} added as symbol ${p}`;
    }
  }
  // A mended row: the edit, the code the line came as with the symbols the
  // edit touched marked, and Undo.
  function mendNote(mended) {
    const { from, code, edit, position } = mended;
    const before = edit === 'swap' ? 2 : edit === 'add' ? 0 : 1, after = edit === 'swap' ? 2 : edit === 'drop' ? 0 : 1;
    return `<span class="mended">Mended: ${esc(editWords(from, mended))}. It came as ` +
      `${marked(from, before ? position : 0, before)}and is now ${marked(code, after ? position : 0, after)}` +
      `<button type="button" class="undo">Undo the mend</button></span>`;
  }

  // The state of the run shown.
  let run = null;
  let runs = 0;
  let work = null;
  const lineOf = (i) => run.mends.get(i)?.code ?? run.source.substr(run.starts[i], run.lengths[i]);

  // Copy values of the rows drawn, by line number.
  const copies = new Map();

  // data-status of a row: the library's status, or what a line that holds
  // none is.
  const kStatusNames = { [kTypeStatus]: 'type', [kBlank]: 'blank', [kJoined]: 'joined' };
  function rowHtml(i, pos) {
    const n = i + 1;
    const line = lineOf(i);
    const status = run.status[i];
    const attributes = `role="row" tabindex="-1" aria-rowindex="${pos + 2}" data-line="${n}" ` +
      `data-status="${kStatusNames[status] ?? status}"`;
    const lineCell = `<td role="cell" class="n"><span class="label">Line </span>${n}</td>`;
    if (run.mode === 'decode') {
      if (status === kBlank || status === kJoined) {
        copies.set(n, {});
        const note = status === kBlank ? 'A blank line: no code, no error.'
          : `The rest of the code of line ${n - 1}, wrapped over two lines.`;
        return `<tr ${attributes}>${lineCell}<td role="cell" class="text"></td><td role="cell" class="made"></td>` +
          `<td role="cell" class="error"><span class="message note">${note}</span></td></tr>`;
      }
      // The item as the library reads it, this line with the next when the
      // run found a code wrapped over the two: every sentence about a fault,
      // the suspect byte, the suggestions, the likely reading and what was
      // changed are the library's.
      const joined = run.status[i + 1] === kJoined;
      const { verdict: v } = readItem(line, joined ? lineOf(i + 1) : null, run.now, false);
      const code = asRead(v);
      const lines = joined ? ` data-lines="${n} ${n + 1}"` : '';
      // The line as it was pasted, its hidden characters as escapes, where
      // the code as read is not the line: what was changed can be seen.
      const pasted = joined || code === line ? '' : `<span class="pasted">As pasted: ${marked(line, 0, 0)}</span>`;
      const changed = v.note === '' ? '' : `<span class="message note">${shownLine(v.note)}</span>${pasted}`;
      if (!v.ok) {
        copies.set(n, { read: code });
        return `<tr ${attributes}${lines}>${lineCell}<td role="cell" class="text"></td><td role="cell" class="made"></td>` +
          `<td role="cell" class="error"><span class="message">${shownLine(v.sentence)}</span>` +
          `${markedSymbols(code, v.position, v.length)}${changed || pasted}${suggestionButtons(code, v.suggestions)}</td></tr>`;
      }
      const { text, suspect, likely: made } = v;
      copies.set(n, { text, made: made ? iso(made.reading) : '', read: code });
      const shownText = suspect ? `${visible(text.slice(0, suspect.position - 1))}<mark>${visible(text[suspect.position - 1] ?? '')}</mark>` +
        visible(text.slice(suspect.position)) : visible(text);
      const mended = run.mends.get(i);
      const wrapped = joined ? `<span class="message note">One code wrapped over lines ${n} and ${n + 1}.</span>` : '';
      const warning = suspect ? `<span class="message warning">${esc(v.sentence)}</span>${suggestionButtons(code, v.suggestions)}`
        : mended ? mendNote(mended) : '';
      return `<tr ${attributes}${lines}${suspect ? ' data-suspect="1"' : ''}${mended ? ' data-mended="1"' : ''}>${lineCell}<td role="cell" class="text"><code>${shownText}</code>` +
        `<button type="button" class="copy" data-copy="text" aria-label="Copy the device ID of line ${n}">Copy</button></td>` +
        `${madeCell(made, n)}<td role="cell" class="error">${warning}${wrapped}${changed}</td></tr>`;
    }
    const r = encodeRecord(line, n, run.from, null);
    if (!r.ok) {
      copies.set(n, {});
      const bad = line.search(/[^\u0001-\u00ff]/);
      const mark = r.status === null && bad >= 0 ? marked(line, bad + 1, line.codePointAt(bad) > 0xffff ? 2 : 1)
        : marked(line, 0, 0);
      return `<tr ${attributes}>${lineCell}<td role="cell" class="text"></td><td role="cell" class="made"></td>` +
        `<td role="cell" class="error"><span class="message">${shownLine(r.error)}</span>${mark}</td></tr>`;
    }
    // The reading it was made at, with the others of that moment.
    const reading = madeFrom(r.code, run.from);
    const near = valdrin.likely(r.code, { now: reading.getTime() });
    const made = { reading, alternatives: near ? [near.reading, ...near.alternatives].filter((d) => iso(d) !== r.made) : [] };
    made.alternatives.sort((a, b) => a - b);
    copies.set(n, { text: r.code, made: r.made });
    return `<tr ${attributes}>${lineCell}<td role="cell" class="text"><code>${esc(r.code)}</code>` +
      `<button type="button" class="copy" data-copy="text" aria-label="Copy the code of line ${n}">Copy</button></td>` +
      `${madeCell(made, n)}<td role="cell" class="error"></td></tr>`;
  }

  // -------------------------------------------------------------------------
  // The virtual list: only the rows in view (and a few around) are in the
  // document. Each item of the view has a height, estimated until its row
  // has been drawn and measured, kept in a Fenwick tree so that the offset
  // of an item and the item at an offset take log n steps. Past a few
  // million pixels (browsers cap an element's height) the scroll range is a
  // scaled picture of the list.
  const kMaxSpace = 4000000;
  const kOverscanPx = 300;
  const list = { n: 0, cap: 0, h: new Float64Array(0), tree: new Float64Array(1), total: 0, lines: null, y: 0, top: -1 };
  let focusPos = -1;
  // Typical heights, by the layout of the window's width.
  let guess = [60, 90];
  const estimate = (i) => guess[run.status[i] === 0 ? 0 : 1];
  const guessHeights = () => {
    const width = viewport.clientWidth;
    guess = width < 600 ? [130, 170] : width < 1000 ? [90, 110] : [70, 100];
  };
  const lineAt = (pos) => (list.lines ? list.lines[pos] : pos);
  function treeAdd(i, d) {
    for (let k = i + 1; k <= list.cap; k += k & -k) list.tree[k] += d;
    list.total += d;
  }
  function offsetOf(pos) {
    let s = 0;
    for (let k = pos; k > 0; k -= k & -k) s += list.tree[k];
    return s;
  }
  function itemAt(y) {
    let pos = 0;
    for (let step = 1 << 31 - Math.clz32(Math.max(list.cap, 1)); step > 0; step >>= 1) {
      if (pos + step <= list.cap && list.tree[pos + step] <= y) {
        pos += step;
        y -= list.tree[pos];
      }
    }
    return Math.max(0, Math.min(pos, list.n - 1));
  }
  // The tree from the estimates of the n items, in one pass.
  function buildTree() {
    list.total = 0;
    if (list.n === 0) return;
    for (let pos = 0; pos < list.n; ++pos) list.h[pos] = estimate(lineAt(pos));
    for (let k = 1; k <= list.cap; ++k) {
      list.tree[k] += list.h[k - 1];
      const up = k + (k & -k);
      if (up <= list.cap) list.tree[up] += list.tree[k];
    }
    list.total = offsetOf(list.cap);
  }
  // The view anew: n items (lines, or every line from 0 when lines is null).
  function resetList(n, lines, cap) {
    list.cap = cap;
    list.n = n;
    list.lines = lines;
    guessHeights();
    list.h = new Float64Array(cap);
    list.tree = new Float64Array(cap + 1);
    buildTree();
    list.y = 0;
    list.top = -1;
    list.anchor = null;
    viewport.scrollTop = 0;
    focusPos = -1;
    table.setAttribute('aria-rowcount', String(n + 1));
    // The line column as wide as the run's largest line number, which then
    // never wraps.
    table.style.setProperty('--n-width', `calc(${Math.max(String(cap).length, 4)}ch + 1.6rem)`);
    results.replaceChildren();
    copies.clear();
    schedule();
  }
  function appendList(lines, count) {
    const from = list.n;
    if (lines) {
      const grown = new Uint32Array(from + lines.length);
      grown.set(list.lines.subarray(0, from));
      grown.set(lines, from);
      list.lines = grown;
      count = lines.length;
    }
    list.n += count;
    for (let pos = from; pos < list.n; ++pos) {
      list.h[pos] = estimate(lineAt(pos));
      treeAdd(pos, list.h[pos]);
    }
    table.setAttribute('aria-rowcount', String(list.n + 1));
    schedule();
  }

  const rowsHeight = () => viewport.clientHeight;
  const space = () => Math.min(list.total, kMaxSpace);
  // Scroll position to offset in the list and back.
  function toOffset(top) {
    const s = space(), v = rowsHeight();
    return list.total > s && s > v ? top * (list.total - v) / (s - v) : top;
  }
  function toTop(y) {
    const s = space(), v = rowsHeight();
    return list.total > s && s > v ? y * (s - v) / (list.total - v) : y;
  }

  let scheduled = false;
  function schedule() {
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(() => {
      scheduled = false;
      draw();
    });
  }
  viewport.addEventListener('scroll', () => {
    if (Math.abs(viewport.scrollTop - list.top) >= 1) {
      list.y = toOffset(viewport.scrollTop);
      list.top = viewport.scrollTop;
      list.anchor = null;
    }
    schedule();
  }, { passive: true });

  function draw() {
    spacer.style.height = `${space()}px`;
    if (!run || list.n === 0) {
      results.replaceChildren();
      win.style.height = win.style.marginBottom = '0';
      return;
    }
    // One pass a frame: the rows written, then read once (one layout); where
    // the heights read differ from those assumed, the next frame draws again.
    const v = rowsHeight();
    // The window over the list: as tall as the box, in view wherever the
    // box is scrolled, and taking no room of the scroll range.
    win.style.height = `${v}px`;
    win.style.marginBottom = `${-v}px`;
    // A row the keyboard moved to is in view, by the heights known now.
    if (list.anchor) {
      const { pos, alignEnd } = list.anchor;
      const rowTop = offsetOf(pos), rowBottom = rowTop + list.h[pos];
      if (rowTop < list.y || (!alignEnd && rowBottom > list.y + v)) list.y = rowTop;
      else if (rowBottom > list.y + v) list.y = rowBottom - v;
    }
    list.y = Math.max(0, Math.min(list.y, list.total - v));
    const first = itemAt(list.y);
    const start = Math.max(0, first - 3);
    const startY = offsetOf(start);
    let end = start, reach = 0;
    while (end < list.n && reach < list.y - startY + v + kOverscanPx) reach += list.h[end++];
    // Rows that stay keep their element (and the focus, and a "Copied").
    const wanted = new Map();
    for (let pos = start; pos < end; ++pos) wanted.set(lineAt(pos) + 1, pos);
    for (const tr of [...results.children]) {
      if (!wanted.has(Number(tr.dataset.line))) {
        copies.delete(Number(tr.dataset.line));
        tr.remove();
      }
    }
    let child = results.firstElementChild;
    const drawn = [];
    for (const [n, pos] of wanted) {
      let tr = child && Number(child.dataset.line) === n ? child : null;
      if (tr) {
        child = child.nextElementSibling;
      } else {
        const holder = document.createElement('tbody');
        holder.innerHTML = rowHtml(n - 1, pos);
        tr = holder.firstElementChild;
        results.insertBefore(tr, child);
      }
      tr.setAttribute('aria-rowindex', String(pos + 2));
      drawn.push([tr, pos]);
    }
    // The rows as laid out now: their heights for the tree.
    let changed = false;
    for (const [tr, pos] of drawn) {
      const height = tr.getBoundingClientRect().height;
      if (Math.abs(height - list.h[pos]) > 0.5) {
        treeAdd(pos, height - list.h[pos]);
        list.h[pos] = height;
        changed = true;
      }
    }
    const topRow = results.querySelector(`tr[data-line="${lineAt(start) + 1}"]`);
    const above = topRow ? topRow.offsetTop : 0;
    spacer.style.height = `${space()}px`;
    const top = toTop(list.y);
    if (Math.abs(viewport.scrollTop - top) >= 1) viewport.scrollTop = top;
    list.top = viewport.scrollTop;
    rowsTable.style.top = `${-(list.y - startY) - above}px`;
    // A row the keyboard moved to stays in view until the heights around it
    // are known.
    if (changed) schedule(); else list.anchor = null;
  }

  // Keyboard: the arrows, Page Up/Down, Home and End move from row to row.
  function focusRow(pos, alignEnd) {
    pos = Math.max(0, Math.min(pos, list.n - 1));
    if (list.n === 0) return;
    focusPos = pos;
    list.anchor = { pos, alignEnd };
    draw();
    const tr = results.querySelector(`tr[data-line="${lineAt(pos) + 1}"]`);
    for (const other of results.querySelectorAll('tr[tabindex="0"]')) other.tabIndex = -1;
    if (tr) {
      tr.tabIndex = 0;
      tr.focus({ preventScroll: true });
    }
  }
  viewport.addEventListener('keydown', (e) => {
    if (list.n === 0 || e.target.closest('button')) return;
    const tr = e.target.closest('tr');
    const pos = tr ? Number(tr.getAttribute('aria-rowindex')) - 2 : -1;
    const page = Math.max(1, Math.floor(rowsHeight() / 60));
    const moves = { ArrowDown: pos + 1, ArrowUp: Math.max(pos - 1, 0), PageDown: pos + page,
                    PageUp: Math.max(pos - page, 0), Home: 0, End: list.n - 1 };
    if (!(e.key in moves)) return;
    e.preventDefault();
    focusRow(moves[e.key], moves[e.key] > pos);
  });
  viewport.addEventListener('focusin', (e) => {
    const tr = e.target.closest('tr');
    if (tr) focusPos = Number(tr.getAttribute('aria-rowindex')) - 2;
  });
  let width = 0;
  new ResizeObserver(() => {
    if (viewport.clientWidth === width) return;
    width = viewport.clientWidth;
    head.style.paddingRight = `${viewport.offsetWidth - viewport.clientWidth}px`;
    if (!run || list.n === 0) return;
    // Another width lays rows out anew: back to the estimates, at the same item.
    const at = itemAt(list.y);
    guessHeights();
    list.tree.fill(0);
    buildTree();
    list.y = offsetOf(at);
    schedule();
  }).observe(viewport);

  // Every face and glyph the rows use, laid out once while the textarea is
  // still small: the first use of a font lays out all text anew, and a
  // textarea holding 10^6 lines takes a tenth of a second for that.
  {
    const sample = document.createElement('tbody');
    sample.className = 'sample';
    sample.setAttribute('aria-hidden', 'true');
    sample.innerHTML = `<tr data-status="0"><td class="n"><span class="label">Line </span>1</td><td class="text">` +
      `<code>PCI\\VEN_8086 <span class="byte">\\x01</span></code><button class="copy" type="button">Copy</button></td>` +
      `<td class="made"><span class="utc mono">2024-05-17 19:35:00.123 UTC</span><span class="local">Fri, May 17</span>` +
      `<span class="others">or …</span></td><td class="error"><span class="message">A – b.</span>` +
      `<code class="line">:_<mark>#</mark>…(3 more)</code></td></tr>`;
    results.append(sample.firstElementChild);
    void results.getBoundingClientRect();
    results.replaceChildren();
  }

  // -------------------------------------------------------------------------
  // The runs.
  // The worker runs this page's script (the library and this file) as a
  // classic script: a page opened from a file has no origin, and browsers
  // load no module worker for it. The top-level await needs a function.
  const scriptText = document.querySelector('script[type="module"]').textContent;
  const workerSource = `'use strict';\n(async () => {\n${scriptText}\n})().catch((e) => ` +
    'self.postMessage({ op: \'failed\', message: String(e?.stack ?? e) }));\n';
  const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  let views = 0;
  const kPiece = 1 << 22;
  const nextTurn = turns();
  let requests = 0;
  const pending = new Map();

  function setSummary(text, state) {
    summary.textContent = text;
    summary.dataset.state = state;
  }
  // How many rows Find lets through, beside the field.
  function showFound() {
    const found = $('find-count');
    found.textContent = !run || findField.value === '' ? ''
      : `${fmt(list.n)} ${list.n === 1 ? 'row matches' : 'rows match'}`;
  }
  function showCounts() {
    const c = run.counts, total = run.done;
    const labels = { all: `All rows (${fmt(total)})`, errors: `Rows with an error (${fmt(c.errors)})`,
                     suspect: `Suspect rows (${fmt(c.suspect)})`, mended: `Mended rows (${fmt(run.mends.size)})` };
    for (const option of filter.options) option.textContent = labels[option.value];
  }
  function doneSummary() {
    const c = run.counts;
    const verb = run.mode === 'decode' ? 'decoded' : 'encoded';
    const words = run.count === 0 ? `No lines to ${run.mode}.`
      : `${lineCount(run.count)}: ${fmt(c.good)} ${verb}, ${fmt(c.errors)} with an error` +
        (run.mode === 'decode' ? `, ${fmt(c.suspect)} suspect${c.blank ? `, ${fmt(c.blank)} blank` : ''}.` : '.');
    return run.stopped ? `${fmt(run.done)} of ${words} Stopped.` : words;
  }

  function askView() {
    const id = ++views;
    run.view = id;
    const find = findField.value;
    work.postMessage({ op: 'view', view: id, filter: filter.value, find });
    if (filter.value === 'all' && find === '') resetList(run.done, null, run.count);
    showFound();
  }

  // A suggestion taken for line i, or undone: that line alone decoded
  // again, here for its row and in the worker for the filter and the
  // downloads. The row stays in the list shown, whatever the filter, and
  // keeps the focus.
  function mendLine(i, code, mended) {
    const r = run;
    const was = { status: r.status[i], suspect: r.suspect[i] };
    if (mended) r.mends.set(i, mended); else r.mends.delete(i);
    const { verdict } = readItem(code, null, r.now, false);
    r.status[i] = verdict.ok ? 0 : verdict.status;
    r.suspect[i] = verdict.suspect ? 1 : 0;
    const c = r.counts;
    c.good += (r.status[i] === 0) - (was.status === 0);
    c.errors += (r.status[i] !== 0) - (was.status !== 0);
    c.suspect += r.suspect[i] - was.suspect;
    work.postMessage({ op: 'mend', id: r.id, line: i, code, mended });
    showCounts();
    const old = results.querySelector(`tr[data-line="${i + 1}"]`);
    const pos = old ? Number(old.getAttribute('aria-rowindex')) - 2 : -1;
    old?.remove();
    copies.delete(i + 1);
    if (pos >= 0) focusRow(pos, false);
  }

  // Clear: the lines, the run and its worker go; the page is as opened.
  function clear() {
    work?.terminate();
    work = null;
    run = null;
    dropLoaded();
    input.value = '';
    findField.value = '';
    resetList(0, null, 0);
    for (const b of takeButtons) b.disabled = true;
    for (const option of filter.options) option.textContent = option.textContent.replace(/\([\d,]+\)$/, '(0)');
    progress.hidden = true;
    progressText.textContent = '';
    stopButton.hidden = true;
    stopButton.disabled = false;
    delete results.dataset.state;
    delete results.dataset.mode;
    showFound();
    $('take-status').textContent = '';
    $('save-file').hidden = true;
    setSummary('No lines yet.', 'idle');
    input.focus();
  }

  function onMessage({ data }) {
    if (!run || data.id !== run.id) {
      if (data.op === 'file' || data.op === 'copied') pending.get(data.request)?.(data);
      return;
    }
    switch (data.op) {
    case 'start':
      Object.assign(run, { count: data.count, starts: data.starts, lengths: data.lengths,
                           status: new Int8Array(data.count), suspect: new Uint8Array(data.count) });
      progress.max = Math.max(data.count, 1);
      resetList(0, filter.value === 'all' && findField.value === '' ? null : new Uint32Array(0), data.count);
      if (data.count === 0) finish();
      break;
    case 'progress':
      run.status.set(data.status, data.first);
      run.suspect.set(data.suspect, data.first);
      run.done = data.done;
      run.counts = data.counts;
      // Every line is in the view without a filter; with one, the lines of
      // this batch that pass it (a batch before the filter changed has none
      // to give: the worker's new view holds them).
      if (!list.lines) {
        if (data.done > list.n) appendList(null, data.done - list.n);
      } else if (data.view === run.view && data.added) {
        appendList(data.added, 0);
        showFound();
      }
      progress.value = data.done;
      showCounts();
      // The progress beside the bar; the summary, which a screen reader
      // announces, changes at the start and the end of a run only.
      progressText.textContent = `${fmt(data.done)} of ${lineCount(run.count)}…`;
      break;
    case 'stopped':
      run.done = data.done;
      run.counts = data.counts;
      if (results.dataset.state === 'running') {
        // A stop that came after the last line: the run is whole.
        run.stopped = data.done < run.count;
        finish();
        if (run.stopped) results.dataset.state = 'stopped';
      }
      break;
    case 'view':
      if (data.view === run.view && data.lines) resetList(data.lines.length, data.lines, run.count);
      showFound();
      break;
    case 'done':
      run.counts = data.counts;
      finish();
      break;
    case 'counts':
      run.counts = data.counts;
      showCounts();
      break;
    case 'export-progress':
      progressOf.get(data.request)?.(data);
      break;
    case 'file':
    case 'copied':
      pending.get(data.request)?.(data);
      break;
    }
  }
  function finish() {
    showCounts();
    setSummary(doneSummary(), 'done');
    progress.hidden = true;
    progressText.textContent = '';
    stopButton.hidden = true;
    stopButton.disabled = false;
    results.dataset.state = 'done';
    for (const b of takeButtons) b.disabled = run.count === 0;
    // After a suggestion was taken: back to its line.
    if (run.focusLine >= 0 && !list.lines) focusRow(run.focusLine, false);
  }

  // The time in #at as the library reads it, in milliseconds: null when
  // empty, undefined with the character at fault in `badAt` when it is no
  // time. A calendar time outside the readings goes on, as NaN, for every
  // line to be refused by the library with its own words.
  let badAt = 0;
  function chosenTime() {
    const s = atField.value.trim();
    if (s === '') return null;
    try {
      return valdrin.parseTime(s).getTime();
    } catch (e) {
      if (!(e instanceof valdrin.ValdrinError)) throw e;
      if (e.status === valdrin.Status.E_CLOCK) return NaN;
      badAt = e.position + atField.value.length - atField.value.trimStart().length;
      return undefined;
    }
  }

  function startRun(mode, focusLine = -1) {
    let at = null;
    if (mode === 'encode') {
      at = chosenTime();
      atField.setAttribute('aria-invalid', String(at === undefined));
      if (at === undefined) {
        setSummary(`"${atField.value}" is no ISO 8601 time such as 2024-05-17T13:45:30.123Z (character ${badAt} ` +
          'is at fault); leave the field empty for now.', 'done');
        atField.focus();
        return;
      }
    }
    // The earlier run's worker goes, with all it holds: clearing is instant.
    work?.terminate();
    const w = new Worker(workerUrl);
    work = w;
    // The worker takes messages once the library is instantiated and its
    // handler set: until it says so, they wait.
    const queue = [];
    const post = w.postMessage.bind(w);
    w.postMessage = (m) => queue.push(m);
    w.onmessage = async (e) => {
      if (e.data.op === 'failed') return setSummary(`The page's worker failed: ${e.data.message}`, 'done');
      if (e.data.op !== 'ready') return onMessage(e);
      for (const m of queue.splice(0)) post(m);
      // The text a few megabytes a task: copying 10^8 characters into one
      // message would hold the page for a tenth of a second.
      for (let at = 0; at < text.length;) {
        const cut = text.indexOf('\n', at + kPiece);
        const end = cut < 0 ? text.length : cut + 1;
        post({ op: 'text', piece: text.slice(at, end) });
        at = end;
        await nextTurn();
        if (work !== w) return undefined;
      }
      post({ op: 'end' });
      w.postMessage = post;
      for (const m of queue.splice(0)) post(m);
      return undefined;
    };
    w.onerror = (e) => setSummary(`The page's worker failed: ${e.message}`, 'done');
    const now = Date.now();
    // The time the run judges the likely readings from, for whoever compares
    // its downloads with the command-line tool's (decrypt --json --now).
    summary.dataset.now = iso(new Date(now));
    const text = sourceText();
    run = { id: ++runs, mode, source: text, mends: new Map(), count: 0, done: 0, now, from: at ?? now, stopped: false, focusLine,
            counts: { good: 0, errors: 0, suspect: 0, blank: 0 }, status: new Int8Array(0), suspect: new Uint8Array(0) };
    results.dataset.mode = mode;
    results.dataset.state = 'running';
    resetList(0, null, 0);
    for (const b of takeButtons) b.disabled = true;
    $('take-status').textContent = '';
    $('save-file').hidden = true;
    progress.value = 0;
    progress.hidden = false;
    stopButton.hidden = false;
    setSummary('Reading the lines…', 'working');
    askViewQuiet();
    work.postMessage({ op: 'run', id: run.id, mode, from: run.from, now, helperSource: workerSource });
  }
  // The filter's settings to a fresh worker, before its run.
  function askViewQuiet() {
    run.view = ++views;
    work.postMessage({ op: 'view', view: run.view, filter: filter.value, find: findField.value });
  }

  // The worker stops between two batches and says how far it got: the
  // summary then names the rows the list and the downloads hold.
  function stop() {
    if (!run || results.dataset.state !== 'running' || run.stopped) return;
    work.postMessage({ op: 'stop' });
    run.stopped = true;
    stopButton.disabled = true;
  }

  const progressOf = new Map();
  function request(message, onProgress = null) {
    const id = ++requests;
    if (onProgress) progressOf.set(id, onProgress);
    return new Promise((resolve) => {
      pending.set(id, (data) => {
        pending.delete(id);
        progressOf.delete(id);
        resolve(data);
      });
      work.postMessage({ ...message, id: run.id, request: id });
    });
  }
  // A download: made by the worker, its progress and any failure said
  // beside the buttons. A browser takes a file from a link clicked within a
  // click's activation only; once that is over (a large file), a second
  // button saves it.
  const takeStatus = $('take-status');
  const saveButton = $('save-file');
  async function download(format, button) {
    if (!run) return;
    const r = run;
    // A stopped run's file is named as partial, as its last record says.
    const name = `valdrin-${r.mode}${r.done < r.count ? '-partial' : ''}.${format}`;
    button.disabled = true;
    saveButton.hidden = true;
    takeStatus.textContent = `Making ${name}…`;
    const data = await request({ op: 'export', format }, (p) => {
      takeStatus.textContent = `Making ${name}: ${p.done} of ${p.of} parts…`;
    });
    if (run !== r) return;
    button.disabled = false;
    if (data.error) {
      takeStatus.textContent = `${name} could not be made: ${data.error}`;
      return;
    }
    const url = URL.createObjectURL(data.blob);
    const size = `${fmt(Math.ceil(data.blob.size / 1024))} kB`;
    const save = () => {
      const a = document.createElement('a');
      a.href = url;
      a.download = name;
      document.body.append(a);
      a.click();
      a.remove();
      saveButton.hidden = true;
      takeStatus.textContent = `${name} (${size}) handed to the browser.`;
      setTimeout(() => URL.revokeObjectURL(url), 60000);
    };
    if (navigator.userActivation && !navigator.userActivation.isActive) {
      saveButton.textContent = `Save ${name}`;
      saveButton.onclick = save;
      saveButton.hidden = false;
      takeStatus.textContent = `${name} (${size}) is ready.`;
      saveButton.focus();
    } else {
      save();
    }
  }

  // The value to the clipboard, with its HTML for a rich paste when given.
  async function copy(value, button, html = null) {
    try {
      if (html === null) {
        await navigator.clipboard.writeText(value);
      } else {
        await navigator.clipboard.write([new ClipboardItem({
          'text/plain': new Blob([value], { type: 'text/plain' }), 'text/html': new Blob([html], { type: 'text/html' }) })]);
      }
    } catch {
      const area = document.createElement('textarea');
      area.value = value;
      document.body.append(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    // The label the button had before any copy: a second click within the
    // time "Copied" shows brings the same label back.
    button.dataset.label ??= button.textContent;
    button.textContent = 'Copied';
    clearTimeout(Number(button.dataset.timer));
    button.dataset.timer = String(setTimeout(() => { button.textContent = button.dataset.label; }, 1200));
  }

  $('decode').addEventListener('click', () => startRun('decode'));
  $('encode').addEventListener('click', () => startRun('encode'));
  stopButton.addEventListener('click', stop);
  $('clear').addEventListener('click', clear);
  $('download-csv').addEventListener('click', (e) => download('csv', e.currentTarget));
  $('download-jsonl').addEventListener('click', (e) => download('jsonl', e.currentTarget));
  $('copy-all').addEventListener('click', async (e) => {
    if (!run) return;
    const { text } = await request({ op: 'copy' });
    copy(text, e.currentTarget ?? $('copy-all'));
  });
  $('copy-table').addEventListener('click', async (e) => {
    if (!run) return;
    const button = e.currentTarget ?? $('copy-table');
    const { text, html } = await request({ op: 'table' });
    copy(text, button, html);
  });
  filter.addEventListener('change', () => run && askView());
  let findTimer = 0;
  findField.addEventListener('input', () => {
    clearTimeout(findTimer);
    findTimer = setTimeout(() => run && askView(), 150);
  });
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      startRun(e.shiftKey ? 'encode' : 'decode');
    }
  });
  atField.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') startRun('encode');
  });
  results.addEventListener('click', (e) => {
    const take = e.target.closest('button.suggestion');
    if (take) {
      const i = Number(take.closest('tr').dataset.line) - 1;
      // The code it came as, as the library read its line.
      const from = run.mends.get(i)?.from ?? copies.get(i + 1)?.read ?? '';
      mendLine(i, take.dataset.code, { from, code: take.dataset.code, edit: take.dataset.edit,
                                       position: Number(take.dataset.position) });
      return;
    }
    if (e.target.closest('button.undo')) {
      const i = Number(e.target.closest('tr').dataset.line) - 1;
      mendLine(i, run.source.substr(run.starts[i], run.lengths[i]), null);
      return;
    }
    const button = e.target.closest('button.copy');
    if (!button) return;
    const n = Number(button.closest('tr').dataset.line);
    copy(copies.get(n)?.[button.dataset.copy] ?? '', button);
  });

  // A large paste, file or drop is loaded, not put in the box: a textarea of
  // 10^6 lines is millions of layout objects, and every change to it or
  // near it takes seconds. The box then stays empty; typing or pasting there
  // replaces the loaded lines, and "Edit them in the box" puts them there.
  const kLargeInput = 1 << 18;
  const loadedBar = $('loaded');
  let loaded = null;
  // Lines as the worker splits them: LF (or CRLF) ends each.
  const lineBreaks = (text) => {
    let n = 0;
    for (let at = text.indexOf('\n'); at >= 0; at = text.indexOf('\n', at + 1)) ++n;
    return n;
  };
  const splitCount = (text) => (text === '' ? 0 : lineBreaks(text) + (text.endsWith('\n') ? 0 : 1));
  function setLoaded(text, origin) {
    const count = splitCount(text);
    loaded = { text, count };
    const size = text.length >= 1 << 20 ? `${(text.length / (1 << 20)).toFixed(1)} MB` : `${fmt(Math.ceil(text.length / 1024))} kB`;
    $('loaded-text').textContent = `${lineCount(count)} loaded (${origin}, ${size}). Decode or encode them.`;
    loadedBar.hidden = false;
    $('loaded-edit').hidden = false;
    input.placeholder = `The ${lineCount(count)} loaded above are used; typing or pasting here replaces them.`;
  }
  function dropLoaded() {
    loaded = null;
    loadedBar.hidden = true;
    input.placeholder = '';
  }
  // The lines a run takes: the box's, or the loaded ones when it is empty.
  function sourceText() {
    if (input.value.length > kLargeInput) {
      setLoaded(input.value, 'from the box');
      input.value = '';
    }
    return input.value === '' && loaded ? loaded.text : input.value;
  }
  input.addEventListener('paste', (e) => {
    const pasted = e.clipboardData?.getData('text/plain') ?? '';
    const kept = input.value.length - (input.selectionEnd - input.selectionStart);
    if (pasted.length + kept <= kLargeInput) return;
    e.preventDefault();
    const text = input.value.slice(0, input.selectionStart) + pasted + input.value.slice(input.selectionEnd);
    input.value = '';
    setLoaded(text, 'pasted');
  });
  input.addEventListener('input', () => {
    if (input.value.length > kLargeInput) {
      setLoaded(input.value, 'pasted');
      input.value = '';
    } else if (input.value !== '' || !loaded) {
      dropLoaded();
    }
  });
  $('loaded-edit').addEventListener('click', () => {
    if (!loaded) return;
    input.value = loaded.text;
    dropLoaded();
    input.focus();
  });

  async function load(files) {
    const texts = await Promise.all([...files].map((f) => f.text()));
    const joined = texts.join('\n');
    const before = input.value !== '' ? input.value : loaded?.text ?? '';
    const text = before === '' ? joined : `${before.replace(/\n?$/, '\n')}${joined}`;
    const names = [...files].map((f) => plainLine(f.name)).join(', ');
    if (text.length > kLargeInput) {
      input.value = '';
      setLoaded(text, `from ${names}`);
    } else {
      dropLoaded();
      input.value = text;
      $('loaded-text').textContent = `Loaded ${names}: ${lineCount(splitCount(text))}, in the box.`;
      $('loaded-edit').hidden = true;
      loadedBar.hidden = false;
    }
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
}
