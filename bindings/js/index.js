// valdrin for JavaScript: the library itself, compiled to WebAssembly from
// the same sources as libvaldrin, behind a small interface. Every rule of the
// format runs inside the module; this file only moves bytes in and out.
import { wasmBase64 } from './wasm.js';

// Status values of valdrin.h; they never change.
export const Status = Object.freeze({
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
});

// VALDRIN_FIELD_* in order: the part of a code string a diagnosis names.
const kFields = [null, 'key', 'multiplier', 'addend', 'body'];

// Room for any code string and any text with their terminating zeros.
const kCodeCapacity = 259;
const kTextCapacity = 74;

function wasmBytes() {
  const text = atob(wasmBase64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

let memory;
// The module's only import: the UTC clock, as nanoseconds since 1970.
const imports = {
  wasi_snapshot_preview1: {
    clock_time_get(_id, _precision, out) {
      new DataView(memory.buffer).setBigUint64(out, BigInt(Date.now()) * 1000000n, true);
      return 0;
    },
  },
};
const { instance } = await WebAssembly.instantiate(wasmBytes(), imports);
const lib = instance.exports;
memory = lib.memory;
lib._initialize?.();
// The library allocates nothing: arguments and results are laid out from
// __heap_base on, afresh for every call (calls never overlap).
const heapBase = lib.__heap_base.value;

class Scratch {
  constructor() { this.next = heapBase; }

  take(size, align = 8) {
    const at = Math.ceil(this.next / align) * align;
    this.next = at + size;
    const short = this.next - memory.buffer.byteLength;
    if (short > 0) memory.grow(Math.ceil(short / 65536));
    return at;
  }

  bytes(data) {
    const at = this.take(data.length + 1, 1);
    const view = new Uint8Array(memory.buffer, at, data.length + 1);
    view.set(data);
    view[data.length] = 0;
    return at;
  }
}

function cString(at) {
  const view = new Uint8Array(memory.buffer);
  let end = at;
  while (view[end] !== 0) ++end;
  return view.subarray(at, end);
}

function latin1(bytes) {
  let s = '';
  for (let i = 0; i < bytes.length; i += 8192)
    s += String.fromCharCode(...bytes.subarray(i, i + 8192));
  return s;
}

export function strerror(status) {
  return latin1(cString(lib.valdrin_strerror(status)));
}

// An error status of the library; `status` is one of Status.
export class ValdrinError extends Error {
  constructor(status, message = strerror(status)) {
    super(message);
    this.name = 'ValdrinError';
    this.status = status;
  }
}

function ok(result) {
  if (result < 0) throw new ValdrinError(result);
  return result;
}

// A text as bytes: a string's characters U+0001..U+00FF are the bytes 1..255,
// a Uint8Array is the bytes themselves. A zero byte cannot be carried.
function textBytes(text) {
  if (typeof text === 'string') {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c < 1 || c > 0xff)
        throw new TypeError(`text character ${i + 1} (U+${c.toString(16).toUpperCase().padStart(4, '0')}) ` +
                            'is not one of U+0001..U+00FF');
      bytes[i] = c;
    }
    return bytes;
  }
  if (text instanceof Uint8Array) {
    const zero = text.indexOf(0);
    if (zero >= 0) throw new TypeError(`text byte ${zero + 1} is zero: a text holds the bytes 1..255`);
    return text;
  }
  throw new TypeError('a text is a string or a Uint8Array');
}

// A code string as the library reads it, one byte per UTF-16 unit, so that
// positions in a diagnosis are string positions. A unit that is no byte, and
// U+0000, become 0x01: like them, it is no code symbol.
function codeBytes(code) {
  if (typeof code !== 'string') throw new TypeError('a code string is a string');
  const bytes = new Uint8Array(code.length);
  for (let i = 0; i < code.length; ++i) {
    const c = code.charCodeAt(i);
    bytes[i] = c >= 1 && c <= 0xff ? c : 1;
  }
  return bytes;
}

// valdrin_time: seven unsigned shorts.
const kTimeSize = 14;

function writeTime(at, date) {
  if (!(date instanceof Date)) date = new Date(date);
  const fields = [date.getUTCFullYear(), date.getUTCMonth() + 1, date.getUTCDate(), date.getUTCHours(),
                  date.getUTCMinutes(), date.getUTCSeconds(), date.getUTCMilliseconds()];
  // An invalid Date, or a year that no unsigned short holds, is no calendar time.
  if (!(fields[0] >= 0 && fields[0] <= 0xffff)) throw new ValdrinError(Status.E_CLOCK);
  const view = new DataView(memory.buffer);
  fields.forEach((v, i) => view.setUint16(at + 2 * i, v, true));
}

function readTime(at) {
  const view = new DataView(memory.buffer);
  const f = Array.from({ length: 7 }, (_, i) => view.getUint16(at + 2 * i, true));
  const date = new Date(0);
  date.setUTCFullYear(f[0], f[1] - 1, f[2]);
  date.setUTCHours(f[3], f[4], f[5], f[6]);
  return date;
}

function timeArgument(at) {
  if (at instanceof Date || typeof at === 'number') return at;
  throw new TypeError('`at` is a Date or a number of milliseconds since 1970');
}

/**
 * The code string of text. Without `at`, made at the current time; with it,
 * at the first millisecond from `at` on that carries the text. With `exact`,
 * one attempt at `at` itself, which fails with E_NOT_CARRIED when that
 * millisecond does not carry the text.
 */
export function encrypt(text, { at, exact = false } = {}) {
  const bytes = textBytes(text);
  const s = new Scratch();
  const textAt = s.bytes(bytes);
  const out = s.take(kCodeCapacity, 1);
  const time = s.take(kTimeSize, 2);
  if (exact) {
    if (at === undefined) throw new TypeError('`exact` needs `at`');
    writeTime(time, timeArgument(at));
    ok(lib.valdrin_encrypt_at(textAt, time, out, kCodeCapacity));
  } else {
    writeTime(time, at === undefined ? Date.now() : timeArgument(at));
    ok(lib.valdrin_encrypt_from(textAt, time, 0, out, kCodeCapacity));
  }
  return latin1(cString(out));
}

/** The text bytes a code string carries. */
export function decryptBytes(code) {
  const s = new Scratch();
  const codeAt = s.bytes(codeBytes(code));
  const out = s.take(kTextCapacity, 1);
  const n = ok(lib.valdrin_decrypt(codeAt, out, kTextCapacity));
  return new Uint8Array(memory.buffer, out, n).slice();
}

/** The text a code string carries, byte b as the character U+00bb. */
export function decrypt(code) {
  return latin1(decryptBytes(code));
}

function readingsAt(s, paramsAt) {
  const count = ok(lib.valdrin_readings(paramsAt, 0, 0));
  const out = s.take(kTimeSize * count, 2);
  ok(lib.valdrin_readings(paramsAt, out, count));
  return Array.from({ length: count }, (_, i) => readTime(out + kTimeSize * i));
}

/**
 * A code string's header: its code parameters, and every UTC time that gives
 * them (the times it may have been made at), earliest first.
 */
export function inspect(code) {
  const s = new Scratch();
  const codeAt = s.bytes(codeBytes(code));
  const params = s.take(12, 4);
  ok(lib.valdrin_inspect(codeAt, params));
  const view = new DataView(memory.buffer);
  const key = view.getInt32(params, true);
  const multiplier = view.getInt32(params + 4, true);
  const addend = view.getInt32(params + 8, true);
  return { key, multiplier, addend, readings: readingsAt(s, params) };
}

/** Every UTC time that gives these code parameters, earliest first. */
export function readings({ key, multiplier, addend }) {
  for (const [name, v] of [['key', key], ['multiplier', multiplier], ['addend', addend]])
    if (!Number.isInteger(v) || v < -0x80000000 || v > 0x7fffffff)
      throw new TypeError(`${name} is not a 32-bit integer`);
  const s = new Scratch();
  const params = s.take(12, 4);
  const view = new DataView(memory.buffer);
  view.setInt32(params, key, true);
  view.setInt32(params + 4, multiplier, true);
  view.setInt32(params + 8, addend, true);
  return readingsAt(s, params);
}

/**
 * Why a code string does not decode, or that it does: the status decrypt
 * gives, its message, and the symbols at fault (1-based position and length,
 * 0 for none) in which field.
 */
export function check(code) {
  const s = new Scratch();
  const codeAt = s.bytes(codeBytes(code));
  const d = s.take(16, 4);
  const status = lib.valdrin_check(codeAt, d);
  const view = new DataView(memory.buffer);
  return {
    status,
    message: strerror(status),
    field: kFields[view.getInt32(d + 4, true)] ?? null,
    position: view.getInt32(d + 8, true),
    length: view.getInt32(d + 12, true),
  };
}

/** The library's version, "1.0.1.2". */
export const version = latin1(cString(lib.valdrin_version()));
