// SPDX-License-Identifier: MIT
// valdrin for JavaScript: the library itself, compiled to WebAssembly from
// the same sources as libvaldrin, behind a small interface. Every rule of the
// format and of texts runs inside the module; this file only moves bytes in
// and out. It is the package's one implementation: `require` loads it, and
// the ES module index.js re-exports it, so both see the same instance.
'use strict';

const wasm = require('./wasm.cjs');

// Status values of valdrin.h; they never change.
const Status = Object.freeze({
  OK: 0,
  E_NULL: -1,
  E_TEXT_LENGTH: -2,
  E_BUFFER: -3,
  E_CODE_LENGTH: -4,
  E_SYMBOL: -5,
  E_HEADER: -6,
  E_BODY: -7,
  E_CLOCK: -8,
  E_NOT_CARRIED: -9,
  E_TIME_TEXT: -10,
  E_LINE_LENGTH: -11,
  E_AMBIGUOUS: -12,
  E_ARGUMENT: -13,
});

// VALDRIN_FIELD_* in order: the part of a code string a diagnosis names.
const kFields = [null, 'key', 'multiplier', 'addend', 'body'];
// VALDRIN_EDIT_* in order: how a suggestion differs from the code.
const kEdits = [null, 'replace', 'swap', 'drop', 'add'];

// A module of one function that returns an i8x16.splat: valid exactly where
// the engine has WebAssembly SIMD.
const kSimdProbe = Uint8Array.of(0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // header
                                 0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,       // type () -> v128
                                 0x03, 0x02, 0x01, 0x00,                         // one function
                                 0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b); // i32.const 0, splat

// The build of the module to run: the SIMD one where the engine validates
// SIMD, else the portable one. Under Node, VALDRIN_WASM=portable or simd asks
// for one (the tests run both on every machine).
function chooseBuild() {
  const asked = typeof process === 'object' && process !== null && process.env ? process.env.VALDRIN_WASM : undefined;
  if (asked !== undefined && asked !== '') {
    if (asked !== 'portable' && asked !== 'simd') throw new Error(`VALDRIN_WASM is '${asked}', not portable or simd`);
    return asked;
  }
  return WebAssembly.validate(kSimdProbe) ? 'simd' : 'portable';
}
const wasmBuild = chooseBuild();

function moduleBytes(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

let memory;
// WASI's errno for a value its type cannot hold.
const kErrnoOverflow = 61;
// The module's only import: the UTC clock, as WASI's unsigned 64-bit
// nanoseconds since 1970. A host clock before 1970 (or past 2554) has no
// such value: the import fails, and the library reads no clock, rather than
// a time 2^64 ns away.
const imports = {
  wasi_snapshot_preview1: {
    clock_time_get(_id, _precision, out) {
      const ns = BigInt(Date.now()) * 1000000n;
      if (ns < 0n || ns >= 1n << 64n) return kErrnoOverflow;
      new DataView(memory.buffer).setBigUint64(out, ns, true);
      return 0;
    },
  },
};
// Synchronous, so that `require` works and no caller waits for a promise;
// the module is small enough for every engine to compile it at once.
const instance = new WebAssembly.Instance(new WebAssembly.Module(moduleBytes(wasm[wasmBuild])), imports);
const lib = instance.exports;
memory = lib.memory;
if (typeof lib._initialize === 'function') lib._initialize();

// The library allocates nothing: arguments and results lie from __heap_base
// on, the fixed ones first, then the input, then variable results such as
// readings. Calls never overlap, so every call reuses the same places. The
// sizes are the package's scratch space, not the format's limits: the
// library checks every length against the capacity it is given.
const kOutSize = 1024;
const kInputSize = 65536;
const heapBase = lib.__heap_base.value;
const kOut = heapBase;              // a code, a text or a sentence with its zero
const kTime = kOut + kOutSize;      // valdrin_time: seven unsigned shorts
const kParams = kTime + 16;         // valdrin_params: three ints
const kDiagnosis = kParams + 12;    // valdrin_diagnosis: four ints
const kInput = kDiagnosis + 16;     // the text or code, zero-terminated
const kResults = kInput + kInputSize; // readings or suggestions, from here on
// The C layouts of valdrin_time and valdrin_suggestion (valdrin.h).
const kTimeSize = 14;
const kSuggestion = { size: 344, code: 0, text: 259, edit: 336, position: 340 };
// Readings the results' space holds: room for as many as most codes have
// at first, and for the most any call has met from then on.
let readingsRoom = 512;
// Suggestions it holds, the same way: most codes have a few.
let suggestRoom = 4;

// Views of the memory, renewed when it has grown (growing detaches the old
// buffer, whose views then have length 0).
let u8, i32, u16, node;
function renewViews() {
  u8 = new Uint8Array(memory.buffer);
  i32 = new Int32Array(memory.buffer);
  u16 = new Uint16Array(memory.buffer);
  // Node's Buffer reads Latin-1 natively; elsewhere a loop does.
  node = typeof Buffer === 'function' && typeof Buffer.prototype.latin1Slice === 'function'
    ? Buffer.from(memory.buffer) : null;
  input = u8.subarray(kInput, kInput + kInputSize - 1);
}
let input;
function reserve(end) {
  const short = end - memory.buffer.byteLength;
  if (short > 0) memory.grow(Math.ceil(short / 65536));
  if (u8.length === 0) renewViews();
}
renewViews();
reserve(kResults + Math.max(kTimeSize * readingsRoom, kSuggestion.size * suggestRoom));

const encoder = new TextEncoder();

// The bytes [at, at + n) as a string, byte b as U+00bb: results are short
// (a code, a text, a sentence), read from the kept views with no new one.
function latin1(at, n) {
  if (node !== null) return node.latin1Slice(at, at + n);
  let s = '';
  for (let i = at; i < at + n; ++i) s += String.fromCharCode(u8[i]);
  return s;
}

function cString(at) {
  return latin1(at, u8.indexOf(0, at) - at);
}

// The library's words for each status, read once: an error is built from
// them with no call into the module.
const kStatusTexts = new Map(Object.values(Status).map((status) => [status, cString(lib.valdrin_strerror(status))]));

function strerror(status) {
  return kStatusTexts.get(status) ?? cString(lib.valdrin_strerror(status));
}

// An error status of the library; `status` is one of Status. An error about
// a code string carries the library's sentence as its message and the
// symbols at fault, as check gives them.
class ValdrinError extends Error {
  constructor(status, message = strerror(status), diagnosis = undefined) {
    super(message);
    this.name = 'ValdrinError';
    this.status = status;
    if (diagnosis !== undefined) {
      this.field = diagnosis.field;
      this.position = diagnosis.position;
      this.length = diagnosis.length;
    }
  }
}

function ok(result) {
  if (result < 0) throw new ValdrinError(result);
  return result;
}

// Whether the engine takes a bound on the frames an Error captures (V8 and
// JavaScriptCore do) and lets the package set it.
const kFramesBound = (() => {
  const d = Object.getOwnPropertyDescriptor(Error, 'stackTraceLimit');
  return d !== undefined && d.writable === true && typeof d.value === 'number';
})();

// E_NOT_CARRIED for an attempt at one given millisecond: an answer its
// callers expect for about one text in eight and catch, trying the next
// millisecond. It has its status and the library's words like every error,
// but no captured stack: capturing one costs Node 3 to 4 us, ten times the
// attempt itself, and tells nothing the caller does not know.
function notCarried() {
  if (!kFramesBound) return new ValdrinError(Status.E_NOT_CARRIED);
  const frames = Error.stackTraceLimit;
  Error.stackTraceLimit = 0;
  try {
    return new ValdrinError(Status.E_NOT_CARRIED);
  } finally {
    Error.stackTraceLimit = frames;
  }
}

// Whether the n bytes at kInput hold no zero byte, which the library's
// zero-terminated calls would stop at: the module's strnlen, which looks at
// sixteen bytes at a time in the SIMD build, is quicker than a search of the
// string before it is copied.
function zeroFree(n) {
  return lib.strnlen(kInput, n) === n;
}

// Lays a text out at kInput: a string's characters U+0001..U+00FF are the
// bytes 1..255, a Uint8Array is the bytes themselves. A zero byte cannot be
// carried. A text longer than the input space is far past any the library
// takes, and is refused before it is copied.
function putText(text) {
  if (typeof text === 'string') {
    if (text.length >= kInputSize) throw new ValdrinError(Status.E_TEXT_LENGTH);
    // The usual text is ASCII: one byte per character, copied natively.
    const { read, written } = encoder.encodeInto(text, input);
    if (read === text.length && written === read && zeroFree(written)) {
      u8[kInput + written] = 0;
      return;
    }
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c < 1 || c > 0xff)
        throw new TypeError(`text character ${i + 1} (U+${c.toString(16).toUpperCase().padStart(4, '0')}) ` +
                            'is not one of U+0001..U+00FF');
      u8[kInput + i] = c;
    }
    u8[kInput + text.length] = 0;
    return;
  }
  if (text instanceof Uint8Array) {
    const zero = text.indexOf(0);
    if (zero >= 0) throw new TypeError(`text byte ${zero + 1} is zero: a text holds the bytes 1..255`);
    if (text.length >= kInputSize) throw new ValdrinError(Status.E_TEXT_LENGTH);
    u8.set(text, kInput);
    u8[kInput + text.length] = 0;
    return;
  }
  throw new TypeError('a text is a string or a Uint8Array');
}

// Lays a code string out at kInput as the library reads it, one byte per
// UTF-16 unit, so that positions in a diagnosis are string positions: the
// units U+0000..U+00FF are their bytes, and a unit that is no byte is 0x00,
// which no alphabet holds either. Returns how many units were laid out (a
// code longer than the input space, as no code is, is laid out as its first
// kInputSize - 1 units) and, in `plain`, whether they hold no zero byte, so
// that the calls that read a zero-terminated code read them all.
let plain = true;
function putCode(code) {
  if (typeof code !== 'string') throw new TypeError('a code string is a string');
  const n = Math.min(code.length, kInputSize - 1);
  // The usual code is ASCII symbols: copied natively.
  if (n === code.length) {
    const { read, written } = encoder.encodeInto(code, input);
    if (read === n && written === n) {
      plain = zeroFree(n);
      u8[kInput + n] = 0;
      return n;
    }
  }
  plain = true;
  for (let i = 0; i < n; ++i) {
    const c = code.charCodeAt(i);
    if (c === 0 || c > 0xff) plain = false;
    u8[kInput + i] = c <= 0xff ? c : 0;
  }
  u8[kInput + n] = 0;
  return n;
}

// valdrin_explain of the n bytes at kInput: the diagnosis at kDiagnosis and
// the sentence at kOut; returns the sentence's length.
function explainInput(n) {
  return ok(lib.valdrin_explain(kInput, n, kDiagnosis, kOut, kOutSize));
}

// The error for a code the library rejects: its sentence, its diagnosis.
function codeError(n) {
  const length = explainInput(n);
  const d = kDiagnosis >> 2;
  return new ValdrinError(i32[d], latin1(kOut, length),
                          { field: kFields[i32[d + 1]] ?? null, position: i32[d + 2], length: i32[d + 3] });
}

// A code longer than the input space, far past any code: refused before it
// is copied, in the library's words for a code of that length alone.
function tooLong(code) {
  const length = ok(lib.valdrin_explain_length(code.length, kDiagnosis, kOut, kOutSize));
  const d = kDiagnosis >> 2;
  return new ValdrinError(i32[d], latin1(kOut, length),
                          { field: kFields[i32[d + 1]] ?? null, position: i32[d + 2], length: i32[d + 3] });
}

// Lays a whole code out, or throws: the library's verdict on a code that
// holds a zero byte, which its zero-terminated calls would not read whole.
function putWholeCode(code) {
  if (typeof code === 'string' && code.length >= kInputSize) throw tooLong(code);
  const n = putCode(code);
  if (!plain) throw codeError(n);
  return n;
}

// The time value (milliseconds) laid out at kTime by writeTime, or NaN once
// something else has written there (parseTime): a caller that gives the same
// time call after call (attempts at one reading, as the benchmark and the
// tests make) has it laid out once.
let timeAtKTime = NaN;
// A Date the package keeps, to read the calendar fields of a number.
const scratchDate = new Date(0);

function writeTime(at, date) {
  // A Date's time value, or a number's as new Date(number) takes it.
  const ms = date instanceof Date ? date.getTime() : scratchDate.setTime(date);
  if (at === kTime && ms === timeAtKTime) return;
  if (date instanceof Date) scratchDate.setTime(ms);
  const year = scratchDate.getUTCFullYear();
  // An invalid Date, or a year that no unsigned short holds, is no calendar time.
  if (!(year >= 0 && year <= 0xffff)) throw new ValdrinError(Status.E_CLOCK);
  const t = at >> 1;
  u16[t] = year;
  u16[t + 1] = scratchDate.getUTCMonth() + 1;
  u16[t + 2] = scratchDate.getUTCDate();
  u16[t + 3] = scratchDate.getUTCHours();
  u16[t + 4] = scratchDate.getUTCMinutes();
  u16[t + 5] = scratchDate.getUTCSeconds();
  u16[t + 6] = scratchDate.getUTCMilliseconds();
  if (at === kTime) timeAtKTime = ms;
}

function timeArgument(at, name = 'at') {
  if (at instanceof Date || typeof at === 'number') return at;
  throw new TypeError(`\`${name}\` is a Date or a number of milliseconds since 1970`);
}

/**
 * The code string of text. Without `at`, made at the current time; with it,
 * at the first millisecond from `at` on that carries the text. With `exact`,
 * one attempt at `at` itself, which fails with E_NOT_CARRIED when that
 * millisecond does not carry the text.
 */
function encrypt(text, { at, exact = false } = {}) {
  if (exact && at === undefined) throw new TypeError('`exact` needs `at`');
  const when = at === undefined ? Date.now() : timeArgument(at);
  putText(text);
  writeTime(kTime, when);
  const n = exact ? lib.valdrin_encrypt_at(kInput, kTime, kOut, kOutSize)
                  : lib.valdrin_encrypt_from(kInput, kTime, 0, kOut, kOutSize);
  if (n < 0) throw exact && n === Status.E_NOT_CARRIED ? notCarried() : new ValdrinError(n);
  return latin1(kOut, n);
}

// decrypt's one code for the module's decrypt_many: its length goes in the
// place of valdrin_params, which decrypt does not use, and comes back as the
// text's. The zero check and the reading are then one call into the module,
// rather than a call of strnlen and one of valdrin_decrypt.
const kLength = kParams;

function decryptInto(code) {
  if (typeof code === 'string' && code.length < kInputSize) {
    // The usual code is ASCII symbols: copied natively.
    const { read, written } = encoder.encodeInto(code, input);
    if (read === code.length && written === read) {
      u8[kInput + written] = 0;
      i32[kLength >> 2] = written;
      if (lib.decrypt_many(kInput, kInputSize, kLength, 1, kOut, kOutSize) === 1) return i32[kLength >> 2];
      throw codeError(written);
    }
  }
  const n = putWholeCode(code);
  const result = lib.valdrin_decrypt(kInput, kOut, kOutSize);
  if (result < 0) throw codeError(n);
  return result;
}

/** The text bytes a code string carries. */
function decryptBytes(code) {
  const n = decryptInto(code);
  return u8.slice(kOut, kOut + n);
}

/** The text a code string carries, byte b as the character U+00bb. */
function decrypt(code) {
  const n = decryptInto(code);
  return latin1(kOut, n);
}

// decryptMany's batches: up to kBatch codes a call of the module's
// decrypt_many, laid out from kResults (the space of variable results,
// which no other call uses meanwhile): the codes' lengths, which become the
// texts' lengths, then the codes, each in a slot of its own, with its zero,
// then the texts. Each slot has a view of its own, kept with the others, so
// that a code is copied into it natively with no view made per code. A code
// past the longest the library takes is never laid out: the single call
// names what is wrong with it.
const kBatch = 1024;
const kMaxCode = 258;
const kMaxText = 73;
const kSlot = kMaxCode + 2;
const kBatchLengths = kResults;
const kBatchCodes = kBatchLengths + 4 * kBatch;
const kBatchTexts = kBatchCodes + kSlot * kBatch;
const kBatchTextsSize = kMaxText * kBatch + 1;
let slots = null; // the slots' views, made at the first batch and when the memory grows

// The error decrypt gives for the code at index, with the index.
function failedAt(codes, index) {
  try {
    decrypt(codes[index]);
  } catch (e) {
    e.index = index;
    throw e;
  }
  throw new Error(`decryptMany: code ${index} reads alone but not in its batch`);
}

// Lays codes[start, end) out, each in its slot with its zero, and their
// lengths, up to the first that cannot be (not a string, too long); returns
// where it stopped.
function putBatch(codes, start, end) {
  const lengths = kBatchLengths >> 2;
  for (let i = start; i < end; ++i) {
    const c = codes[i];
    if (typeof c !== 'string' || c.length > kMaxCode) return i;
    const slot = i - start;
    const at = kBatchCodes + kSlot * slot;
    // The usual code is ASCII symbols: copied natively. A unit that is no
    // byte is 0x00, which no alphabet holds, as putCode lays it out.
    const { read, written } = encoder.encodeInto(c, slots[slot]);
    if (read !== c.length || written !== read) {
      for (let k = 0; k < c.length; ++k) {
        const unit = c.charCodeAt(k);
        u8[at + k] = unit <= 0xff ? unit : 0;
      }
    }
    u8[at + c.length] = 0;
    i32[lengths + slot] = c.length;
  }
  return end;
}

/**
 * The texts of many code strings, in one call of the module for every
 * kBatch of them; the error decrypt gives for the first code rejected, with
 * its `index`.
 */
function decryptMany(codes) {
  if (!Array.isArray(codes)) throw new TypeError('decryptMany takes an array of code strings');
  reserve(kBatchTexts + kBatchTextsSize);
  if (slots === null || slots[0].buffer !== memory.buffer)
    slots = Array.from({ length: kBatch }, (_, k) => u8.subarray(kBatchCodes + kSlot * k, kBatchCodes + kSlot * (k + 1)));
  const texts = new Array(codes.length);
  const u32 = kBatchLengths >> 2;
  for (let start = 0; start < codes.length; start += kBatch) {
    const end = Math.min(codes.length, start + kBatch);
    const stop = putBatch(codes, start, end);
    const count = stop - start;
    const done = count === 0 ? 0
      : lib.decrypt_many(kBatchCodes, kSlot, kBatchLengths, count, kBatchTexts, kBatchTextsSize);
    if (done < count || stop < end) failedAt(codes, start + done);
    // The texts read out at once, and each a part of that string.
    let total = 0;
    for (let i = 0; i < count; ++i) total += i32[u32 + i];
    const all = latin1(kBatchTexts, total);
    for (let i = 0, at = 0; i < count; ++i) {
      const n = i32[u32 + i];
      texts[start + i] = all.substring(at, at + n);
      at += n;
    }
  }
  return texts;
}

// The readings of the parameters at kParams.
// One call fills them where there is room; a second, with room made, only
// when there are more.
function readingsOf() {
  let count = ok(lib.valdrin_readings(kParams, kResults, readingsRoom));
  if (count > readingsRoom) {
    readingsRoom = count;
    reserve(kResults + kTimeSize * count);
    count = ok(lib.valdrin_readings(kParams, kResults, count));
  }
  const out = new Array(count);
  // Readings come in runs of one date: its midnight is worked out once a run,
  // which halves the time of this loop (a code has some 700 readings).
  let day = -1, midnight = 0;
  for (let i = 0, j = kResults >> 1; i < count; ++i, j += 7) {
    const date = u16[j] * 416 + u16[j + 1] * 32 + u16[j + 2];
    if (date !== day) {
      day = date;
      // Date.UTC takes the years 0..99 as 1900..1999; the library's start at 1601.
      midnight = Date.UTC(u16[j], u16[j + 1] - 1, u16[j + 2]);
    }
    out[i] = new Date(midnight + ((u16[j + 3] * 60 + u16[j + 4]) * 60 + u16[j + 5]) * 1000 + u16[j + 6]);
  }
  return out;
}

/**
 * A code string's header: its code parameters, and every UTC time that gives
 * them (the times it may have been made at), earliest first.
 */
function inspect(code) {
  const n = putWholeCode(code);
  if (lib.valdrin_inspect(kInput, kParams) < 0) throw codeError(n);
  const p = kParams >> 2;
  return { key: i32[p], multiplier: i32[p + 1], addend: i32[p + 2], readings: readingsOf() };
}

function putParams({ key, multiplier, addend }) {
  [key, multiplier, addend].forEach((v, i) => {
    if (!Number.isInteger(v) || v < -0x80000000 || v > 0x7fffffff)
      throw new TypeError(`${['key', 'multiplier', 'addend'][i]} is not a 32-bit integer`);
    i32[(kParams >> 2) + i] = v;
  });
}

/** Every UTC time that gives these code parameters, earliest first. */
function readings(params) {
  putParams(params);
  return readingsOf();
}

/**
 * Why a code string does not decode, or that it does: the status decrypt
 * gives, its message, and the symbols at fault (1-based position and length,
 * 0 for none) in which field.
 */
function check(code) {
  const laid = putCode(code);
  explainInput(laid);
  const d = kDiagnosis >> 2;
  const status = i32[d];
  let length = i32[d + 3];
  // A code longer than the input space: the library read its first units,
  // too many for a code, and named them from some position to the end; the
  // units it did not see are at fault with them.
  if (laid < code.length && status === Status.E_CODE_LENGTH && i32[d + 2] + length - 1 === laid)
    length += code.length - laid;
  return {
    status,
    message: strerror(status),
    field: kFields[i32[d + 1]] ?? null,
    position: i32[d + 2],
    length,
  };
}

/**
 * The sentence that says what is wrong with a code string, the library's
 * wording for every front end: why it is rejected, or which byte of its text
 * no device ID holds; '' when nothing is.
 */
function explain(code) {
  if (typeof code === 'string' && code.length >= kInputSize) return tooLong(code).message;
  return latin1(kOut, explainInput(putCode(code)));
}

// The suspect byte of the text at kOut, n bytes: null, or its 1-based
// position, the byte and the library's sentence for the code.
function suspectOf(n, codeLength) {
  const at = lib.valdrin_suspect(kOut);
  if (at === 0) return null;
  const byte = u8[kOut + at - 1];
  return { position: at, byte, message: latin1(kOut, explainInput(codeLength)) };
}

/**
 * The text a code string carries, and whether it is suspect: a text that no
 * device ID can be (a byte outside printable ASCII, a space, a comma) most
 * likely comes from a mistyped code. `suspect` is null, or the first byte at
 * fault (1-based position and value) with the library's sentence.
 */
function decode(code) {
  const n = decryptInto(code);
  const text = latin1(kOut, n);
  return { text, suspect: suspectOf(n, code.length) };
}

/**
 * The 1-based position of the first byte of a text that no device ID holds
 * (past the longest device ID for a text too long), or 0 when the text can
 * be a device ID.
 */
function suspect(text) {
  putText(text);
  return ok(lib.valdrin_suspect(kInput));
}

/**
 * For a code string that is rejected or whose text is suspect, the codes one
 * edit away whose texts can be device IDs, best first, at most `max`: each
 * with its text, the edit ('replace', 'swap', 'drop' or 'add') and its
 * 1-based position. None for a good code with a text that can be an ID.
 */
function suggest(code, { max = 10 } = {}) {
  if (!Number.isInteger(max) || max < 0) throw new TypeError('`max` is a count, an integer from 0 on');
  const laid = putCode(code);
  // valdrin_suggest reads a zero-terminated code: a zero byte, no code
  // symbol, goes in as another byte that none is, so that it reads on.
  if (!plain) for (let i = kInput; i < kInput + laid; ++i) if (u8[i] === 0) u8[i] = 1;
  // The library reads at most one symbol past the longest code it takes, so
  // the first units of a longer code are what it needs.
  // The search is the cost: one call, into the room kept for suggestions,
  // and a second only when there are more than it holds and more are asked.
  let n = Math.min(ok(lib.valdrin_suggest(kInput, kResults, Math.min(max, suggestRoom))), max);
  if (n > suggestRoom) {
    suggestRoom = n;
    reserve(kResults + kSuggestion.size * n);
    n = Math.min(ok(lib.valdrin_suggest(kInput, kResults, n)), n);
  }
  const out = new Array(n);
  for (let i = 0, at = kResults; i < n; ++i, at += kSuggestion.size) {
    out[i] = {
      code: cString(at + kSuggestion.code),
      text: cString(at + kSuggestion.text),
      edit: kEdits[i32[(at + kSuggestion.edit) >> 2]],
      position: i32[(at + kSuggestion.position) >> 2],
    };
  }
  return out;
}

// The valdrin_time at `at` as a Date.
function readTime(at) {
  const t = at >> 1;
  const d = new Date(0);
  // setUTCFullYear, not Date.UTC, which takes the years 0..99 as 1900..1999.
  d.setUTCFullYear(u16[t], u16[t + 1] - 1, u16[t + 2]);
  d.setUTCHours(u16[t + 3], u16[t + 4], u16[t + 5], u16[t + 6]);
  return d;
}

/**
 * The reading a code string (or a header's parameters) was most likely made
 * at, given the time `now` (default: the current time), and the readings the
 * code cannot tell from it (its aliases, within two days), earliest first;
 * null for parameters that no reading gives.
 */
function likely(code, { now } = {}) {
  if (typeof code === 'string') {
    const n = putWholeCode(code);
    if (lib.valdrin_inspect(kInput, kParams) < 0) throw codeError(n);
  } else if (typeof code === 'object' && code !== null) {
    putParams(code);
  } else {
    throw new TypeError('likely takes a code string or its parameters');
  }
  writeTime(kTime, now === undefined ? Date.now() : timeArgument(now, 'now'));
  // The likely reading and its aliases are a dozen at most: the readings'
  // room holds them.
  const count = Math.min(ok(lib.valdrin_likely(kParams, kTime, kResults, readingsRoom)), readingsRoom);
  if (count === 0) return null;
  const all = Array.from({ length: count }, (_, i) => readTime(kResults + kTimeSize * i));
  return { reading: all[0], alternatives: all.slice(1) };
}

/**
 * The reading an ISO 8601 time names, as the library reads one: a Date.
 * YYYY-MM-DDTHH:MM:SS, the year of four digits or of five past 9999, then
 * optionally '.' and 1 to 3 fractional digits, then Z or an offset +HH:MM /
 * -HH:MM, which is taken off. Throws ValdrinError E_TIME_TEXT for a text of
 * no such form or no calendar time, with `position` the 1-based character
 * at fault, and E_CLOCK for a time outside 1601 to 30827 in UTC.
 */
function parseTime(text) {
  if (typeof text !== 'string') throw new TypeError('a time is a string');
  // A character that is no byte is laid out as a zero, where the library's
  // reading stops: it names that character.
  putCode(text);
  // The library writes the reading it reads at kTime: what was laid out
  // there is gone.
  timeAtKTime = NaN;
  const status = lib.valdrin_time_from_text(kInput, kTime, kDiagnosis);
  if (status === Status.E_TIME_TEXT) {
    const position = i32[kDiagnosis >> 2];
    const e = new ValdrinError(status, `${strerror(status)}; character ${position} of '${text}' is at fault`);
    e.position = position;
    throw e;
  }
  ok(status);
  return readTime(kTime);
}

/**
 * A reading's ISO 8601 text as the library writes it,
 * 2024-05-17T19:35:00.000Z, the year 1601 to 30827 as it is (a year past
 * 9999 in five digits). `at` is a Date or milliseconds since 1970; throws
 * ValdrinError E_CLOCK for one that is no calendar time of the years 1 to
 * 32767.
 */
function formatTime(at) {
  writeTime(kTime, timeArgument(at));
  return latin1(kOut, ok(lib.valdrin_time_to_text(kTime, kOut, kOutSize)));
}

// ---------------------------------------------------------------------------
// Lines as people paste them: the library's one reading of a line
// (valdrin_read_line, valdrin_read_next) and its record (valdrin_record).
// The package turns a string into UTF-8 and back and copies bytes; what a
// line holds, what was cleaned, what a blank line is and what the record
// says are the library's.

// VALDRIN_CHANGE_* in order: what cleaning or finding did to a line.
const kChanges = [null, 'removed', 'mapped', 'cut', 'joined'];
// Flags of valdrin_read_line and valdrin_read_next (valdrin.h).
const kRead = Object.freeze({ STRICT: 1, LIKELY: 2, HEADER: 4, MORE: 8 });
// VALDRIN_LINE_MAX: a longer line is refused by its size, none of it read.
const kLineMax = 4096;
// The C layout of valdrin_verdict and valdrin_change (valdrin.h).
const kVerdict = {
  size: 6860, params: 72, code: 84, text: 344, sentence: 420, note: 676, change: 932, readings: 1188,
  suggestion: 1356,
};
const kChangeSize = 32;
const kChangesMax = 8;
const kVerdictSuggestions = 16;
// VALDRIN_RECORD_SIZE holds every record of a line.
const kRecordSize = 32768;
// The text valdrin_read_next reads from at a time: far more than the two
// longest lines an item can take, so that every item fits whole.
const kChunkSize = 65536;

// The line reading's places, in the results' space (calls never overlap):
// the verdict, the record, then the line or the chunk of text.
function linePlaces() {
  const verdict = kResults;
  const record = verdict + kVerdict.size + 4;
  const line = record + kRecordSize;
  reserve(line + kChunkSize);
  return { verdict, record, line };
}

// A string's UTF-8 bytes. A lone surrogate, which no UTF-8 holds, goes in
// as the three bytes of its unit (ED A0 80 to ED BF BF), bytes that are no
// UTF-8, so the library names it as a character it cannot read rather than
// meeting a stand-in.
function utf8(text) {
  if (typeof text.isWellFormed !== 'function' || text.isWellFormed()) return encoder.encode(text);
  const parts = [];
  let from = 0;
  for (let i = 0; i < text.length; ++i) {
    const c = text.charCodeAt(i);
    if (c < 0xd800 || c > 0xdfff) continue;
    const d = i + 1 < text.length ? text.charCodeAt(i + 1) : 0;
    if (c <= 0xdbff && d >= 0xdc00 && d <= 0xdfff) {
      ++i;
      continue;
    }
    parts.push(encoder.encode(text.slice(from, i)), Uint8Array.of(0xed, 0xa0 | ((c >> 6) & 0x1f), 0x80 | (c & 0x3f)));
    from = i + 1;
  }
  parts.push(encoder.encode(text.slice(from)));
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

// A line or a text as bytes: a string as UTF-8, a Uint8Array (a Buffer
// too) as it is.
function lineBytes(line, what) {
  if (typeof line === 'string') return utf8(line);
  if (line instanceof Uint8Array) return line;
  throw new TypeError(`${what} is a string or a Uint8Array`);
}

// The flags and the time of the options { now, strict, likely, header }:
// the likely reading is given unless `likely` is false, judged from `now`
// (default: the current time).
function readFlags(options) {
  if (options === null || typeof options !== 'object') throw new TypeError('the options are an object');
  const { now, strict = false, likely: wantLikely = true, header = false } = options;
  for (const [name, v] of [['strict', strict], ['likely', wantLikely], ['header', header]])
    if (typeof v !== 'boolean') throw new TypeError(`\`${name}\` is true or false`);
  let flags = (strict ? kRead.STRICT : 0) | (header ? kRead.HEADER : 0);
  if (wantLikely) {
    flags |= kRead.LIKELY;
    writeTime(kTime, now === undefined ? Date.now() : timeArgument(now, 'now'));
  }
  return flags;
}

// The verdict at `at` as a plain object: the members of valdrin_verdict
// under their JavaScript names, texts as strings (byte b as U+00bb, as
// decrypt gives them), changes and suggestions as arrays.
function verdictAt(at) {
  const v = at >> 2;
  const n = (k) => i32[v + k];
  const textLength = n(14);
  const changes = [];
  for (let i = 0, c = (at + kVerdict.change) >> 2; i < Math.min(n(15), kChangesMax); ++i, c += kChangeSize >> 2) {
    changes.push({
      kind: kChanges[i32[c]], line: i32[c + 1], character: i32[c + 2], byte: i32[c + 3], characters: i32[c + 4],
      bytes: i32[c + 5], codePoint: i32[c + 6] < 0 ? null : i32[c + 6],
      symbol: i32[c + 7] === 0 ? null : String.fromCharCode(i32[c + 7]),
    });
  }
  const suggestions = [];
  for (let i = 0, s = at + kVerdict.suggestion; i < Math.min(n(16), kVerdictSuggestions); ++i, s += kSuggestion.size) {
    suggestions.push({
      code: cString(s + kSuggestion.code), text: cString(s + kSuggestion.text),
      edit: kEdits[i32[(s + kSuggestion.edit) >> 2]], position: i32[(s + kSuggestion.position) >> 2],
    });
  }
  let likelyReading = undefined;
  if (n(17) === 0) likelyReading = null;
  else if (n(17) > 0) {
    const all = Array.from({ length: n(17) }, (_, i) => readTime(at + kVerdict.readings + kTimeSize * i));
    likelyReading = { reading: all[0], alternatives: all.slice(1) };
  }
  const p = (at + kVerdict.params) >> 2;
  return {
    status: n(0), ok: n(1) !== 0, blank: n(2) !== 0, refused: n(3) !== 0, lines: n(4), ended: n(5) !== 0,
    field: kFields[n(6)] ?? null, position: n(7), length: n(8), lineCharacter: n(9), lineByte: n(10),
    suspect: n(11) === 0 ? null : { position: n(11), byte: n(12) },
    code: latin1(at + kVerdict.code, Math.min(n(13), kVerdict.text - kVerdict.code - 1)), codeLength: n(13),
    text: textLength < 0 ? null : latin1(at + kVerdict.text, textLength), textLength,
    sentence: cString(at + kVerdict.sentence), note: cString(at + kVerdict.note),
    changes, changeCount: n(15), suggestions, suggestionCount: n(16),
    likely: likelyReading, params: { key: i32[p], multiplier: i32[p + 1], addend: i32[p + 2] },
  };
}

// valdrin_record of the verdict at `at`: the JSON text, '' for a blank line.
function recordAt(at, places, name, number) {
  const n = ok(lib.valdrin_record(at, name === null ? 0 : places.name, number, 0, places.record, kRecordSize));
  return n === 0 ? '' : utf8Decoder.decode(u8.subarray(places.record, places.record + n));
}
const utf8Decoder = new TextDecoder();

// The record's member name laid out after the line's place, the library
// checks it (1 to 16 lower-case letters or '_').
function putName(places, name) {
  if (name === null) return;
  if (typeof name !== 'string' || name.length > 64) throw new ValdrinError(Status.E_ARGUMENT);
  places.name = places.line + kChunkSize - 80;
  putAscii(places.name, name);
}

function putAscii(at, s) {
  for (let i = 0; i < s.length; ++i) u8[at + i] = s.charCodeAt(i) <= 0x7f ? s.charCodeAt(i) : 0x7f;
  u8[at + s.length] = 0;
}

// valdrin_read_line returns the verdict's status, or one of these, which
// write no verdict: the call's own faults.
function readLineStatus(status) {
  if (status === Status.E_NULL || status === Status.E_ARGUMENT || status === Status.E_CLOCK)
    throw new ValdrinError(status);
}

// valdrin_read_line of one line into the verdict's place.
function readOne(line, options, places) {
  const bytes = lineBytes(line, 'a line');
  const flags = readFlags(options);
  // A line longer than the library reads is refused by its size: only its
  // start is copied, and its whole size given.
  const kept = Math.min(bytes.length, kLineMax + 1);
  u8.set(bytes.subarray(0, kept), places.line);
  readLineStatus(lib.valdrin_read_line(places.line, bytes.length, kTime, flags, places.verdict));
}

/**
 * The library's reading of one line as a person pastes it: a string (read
 * as UTF-8) or its bytes. The verdict as a plain object: ok, status, the
 * text, the fault and its place, the suspect byte, the sentence, what
 * cleaning or finding changed, suggestions and the likely reading.
 */
function readLine(line, options = {}) {
  const places = linePlaces();
  readOne(line, options, places);
  return verdictAt(places.verdict);
}

/**
 * The JSON record of one line, the object valdrin_record writes (as
 * `valdrin decrypt --json` does), parsed; null for a blank line. `name` and
 * `number` name the item ("line", 1 by default; null for no name).
 */
function record(line, options = {}) {
  const { name = 'line', number = 1 } = options;
  if (!Number.isSafeInteger(number) || number < 1) throw new TypeError('`number` is an integer from 1 on');
  const places = linePlaces();
  readOne(line, options, places);
  putName(places, name);
  const json = recordAt(places.verdict, places, name, number);
  return json === '' ? null : JSON.parse(json);
}

/**
 * Every item of a text of many lines (a file, a paste), as
 * `valdrin decrypt --json` reads standard input: each with `line` (its
 * first line, from 1), `verdict` and `record` (null for a blank line). A
 * code wrapped over two lines is one item; a blank line is an item with
 * `verdict.blank`, so that the lines stay aligned. A UTF-8 byte order mark
 * at the start of the text is the text's, not its first line's.
 */
function readLines(text, options = {}) {
  let bytes = lineBytes(text, 'a text');
  const flags = readFlags(options);
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) bytes = bytes.subarray(3);
  const places = linePlaces();
  putName(places, 'line');
  const items = [];
  let number = 1;
  let start = 0;  // where the chunk in the module's memory begins in bytes
  let held = 0;   // bytes of the chunk laid out
  let at = 0;     // the next item, in bytes
  while (at < bytes.length) {
    if (at + kLineMax * 2 + 2 > start + held && start + held < bytes.length) {
      // The chunk runs low: the text from the next item on goes in.
      start = at;
      held = Math.min(bytes.length - start, kChunkSize - 128);
      u8.set(bytes.subarray(start, start + held), places.line);
    }
    const more = start + held < bytes.length ? kRead.MORE : 0;
    const taken = ok(lib.valdrin_read_next(places.line + (at - start), start + held - at, kTime, flags | more,
                                           places.verdict));
    if (taken === 0) throw new Error('valdrin_read_next read no item from a chunk that holds one');
    at += taken;
    const v = places.verdict >> 2;
    if (i32[v] === Status.E_LINE_LENGTH && i32[v + 5] === 0) {
      // The rest of a line too long to hold a code is counted (its line
      // feed, and a CR before it, are not the line's), so that the library
      // names the whole line's length.
      const lf = bytes.indexOf(10, at);
      const rest = lf < 0 ? bytes.length - at : lf - at - (lf > at && bytes[lf - 1] === 13 ? 1 : 0);
      readLineStatus(lib.valdrin_read_line(places.line, taken + rest, kTime, flags, places.verdict));
      at = lf < 0 ? bytes.length : lf + 1;
    }
    const verdict = verdictAt(places.verdict);
    const json = recordAt(places.verdict, places, 'line', number);
    items.push({ line: number, verdict, record: json === '' ? null : JSON.parse(json) });
    number += Math.max(1, verdict.lines);
  }
  return items;
}

/** The library's version, "1.0.1.2". */
const version = cString(lib.valdrin_version());

// One object literal of plain names: Node and bundlers read index.js's named
// exports from it, so a name added here is exported to `import` as well.
module.exports = {
  Status,
  ValdrinError,
  strerror,
  encrypt,
  decrypt,
  decryptMany,
  decryptBytes,
  inspect,
  readings,
  check,
  explain,
  decode,
  suspect,
  suggest,
  likely,
  parseTime,
  formatTime,
  version,
  wasmBuild,
  readLine,
  readLines,
  record,
};
