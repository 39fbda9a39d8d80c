// SPDX-License-Identifier: MIT
// One TypeScript program, compiled in each module system (pack_test.sh):
// the declarations type-check it and the output runs.
import {
  Status, ValdrinError, check, decode, decrypt, decryptMany, encrypt, explain, formatTime, inspect, likely, parseTime,
  readLine, readLines, readings, record, suggest, suspect, version, wasmBuild,
} from 'valdrin';
import type {
  ChangeKind, Decoded, Diagnosis, Edit, ErrorStatus, Field, LineItem, Likely, StatusValue, Suggestion, Verdict,
} from 'valdrin';

function expect(ok: boolean, what: string): void {
  if (!ok) throw new Error(`consumer.ts: ${what}`);
}

// Every status has a name here; a value the union lacks would not compile.
function statusName(s: StatusValue): string {
  switch (s) {
    case Status.OK: return 'OK';
    case Status.E_NULL: return 'E_NULL';
    case Status.E_TEXT_LENGTH: return 'E_TEXT_LENGTH';
    case Status.E_BUFFER: return 'E_BUFFER';
    case Status.E_CODE_LENGTH: return 'E_CODE_LENGTH';
    case Status.E_SYMBOL: return 'E_SYMBOL';
    case Status.E_HEADER: return 'E_HEADER';
    case Status.E_BODY: return 'E_BODY';
    case Status.E_CLOCK: return 'E_CLOCK';
    case Status.E_NOT_CARRIED: return 'E_NOT_CARRIED';
    case Status.E_TIME_TEXT: return 'E_TIME_TEXT';
    case Status.E_LINE_LENGTH: return 'E_LINE_LENGTH';
    case Status.E_AMBIGUOUS: return 'E_AMBIGUOUS';
    case Status.E_ARGUMENT: return 'E_ARGUMENT';
    default: {
      const none: never = s;
      return none;
    }
  }
}
// @ts-expect-error a status is one of the status values, not any number
const notAStatus: StatusValue = 7;
void notAStatus;

const id = 'ACPI\\PNP0A08\\0';
const at = new Date('2024-05-17T13:45:31.000Z');
const code: string = encrypt(id, { at });
expect(decrypt(code) === id, 'round trip');
const many: string[] = decryptMany([code, code]);
expect(many.length === 2 && many.every((t) => t === id), 'decryptMany');
try {
  decryptMany([code, 'nonsense']);
  expect(false, 'no error from decryptMany');
} catch (e) {
  expect(e instanceof ValdrinError && (e as ValdrinError).index === 1, 'decryptMany names the code');
}
const d: Diagnosis = check(code.slice(0, 40));
const field: Field | null = d.field;
expect(statusName(d.status) === 'E_CODE_LENGTH' && field === 'body', `check gave ${statusName(d.status)}`);
const header = inspect(code);
const again: Date[] = readings({ key: header.key, multiplier: header.multiplier, addend: header.addend });
expect(again.length === header.readings.length, 'readings');
try {
  decrypt('nonsense');
  expect(false, 'no error');
} catch (e) {
  expect(e instanceof ValdrinError, 'a ValdrinError');
  const status: ErrorStatus = (e as ValdrinError).status;
  expect(status === Status.E_CODE_LENGTH, 'its status');
}
// The calls about trust: a suspect text, suggestions, the likely reading.
const decoded: Decoded = decode(encrypt('PCI\\VEN_8086 DEV', { at }));
expect(decoded.suspect !== null && decoded.suspect.position === suspect(decoded.text), 'suspect');
expect(explain(code) === '' && explain('').length > 0, 'explain');
const typo = code.slice(0, 45) + 'Z' + code.slice(46);
const mends: Suggestion[] = suggest(typo, { max: 5 });
const edits: Edit[] = mends.map((m) => m.edit);
expect(mends.some((m) => m.code === code) && edits.every((e) => e === 'replace'), 'suggestions');
const when: Likely | null = likely(code, { now: at });
expect(when !== null && [when.reading, ...when.alternatives].some((d) => d.getTime() === at.getTime()), 'likely');
try {
  decrypt(typo);
} catch (e) {
  const err = e as ValdrinError;
  expect(err.message === explain(typo) && err.position === 46 && err.field === 'body', 'the error names the symbol');
}
// Times as texts, as the library reads and writes them.
const parsed: Date = parseTime('2024-05-17T15:45:31+02:00');
const written: string = formatTime(parsed);
expect(parsed.getTime() === at.getTime() && written === '2024-05-17T13:45:31.000Z', 'times as texts');
try {
  parseTime('2024-05-17T24:00:00Z');
} catch (e) {
  const err = e as ValdrinError;
  expect(err.status === Status.E_TIME_TEXT && err.position === 12, 'the error names the character');
}
// Lines as people paste them: the verdict, the record, a text of many lines.
const pasted: Verdict = readLine(`Device code: "${code}".`, { now: at });
const kinds: ChangeKind[] = pasted.changes.map((c) => c.kind);
expect(pasted.ok && pasted.text === id && kinds.every((k) => k === 'cut'), 'readLine');
const json = record(`"${code}"`, { now: at, strict: true });
expect(json !== null && json.ok === false && json.line === 1, 'record');
const items: LineItem[] = readLines(`${code}\n\n${code}\n`, { likely: false });
expect(items.length === 3 && items[1].record === null && items[2].line === 3,
       'readLines: a blank line is an item with no record');

const build: 'simd' | 'portable' = wasmBuild;
console.log(`valdrin ${version} (${build}) from TypeScript: ${id} -> ${code}`);
