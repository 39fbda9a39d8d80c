// SPDX-License-Identifier: MIT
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
// The library allocates nothing: arguments and results lie from __heap_base
// on, the fixed ones first, then the variable input, then readings. Calls
// never overlap, so every call reuses the same places.
const heapBase = lib.__heap_base.value;
const kOut = heapBase;          // a code or a text with its zero
const kTime = kOut + 264;       // valdrin_time: seven unsigned shorts
const kParams = kTime + 16;     // valdrin_params: three ints
const kDiagnosis = kParams + 12; // valdrin_diagnosis: four ints
const kInput = kDiagnosis + 16; // the text or code, zero-terminated
const kTimeSize = 14;

let u8 = new Uint8Array(memory.buffer);
// The byte view of the memory, renewed when the memory has grown.
function bytes() {
  if (u8.buffer !== memory.buffer) u8 = new Uint8Array(memory.buffer);
  return u8;
}
// Makes [kInput, end) usable; returns the byte view.
function reserve(end) {
  const short = end - memory.buffer.byteLength;
  if (short > 0) memory.grow(Math.ceil(short / 65536));
  return bytes();
}
const i32 = (at) => new DataView(memory.buffer).getInt32(at, true);

function latin1(view) {
  let s = '';
  for (let i = 0; i < view.length; i += 8192)
    s += String.fromCharCode.apply(null, view.subarray(i, i + 8192));
  return s;
}

function cString(at) {
  const view = bytes();
  return view.subarray(at, view.indexOf(0, at));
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

// Lays a text out at kInput: a string's characters U+0001..U+00FF are the
// bytes 1..255, a Uint8Array is the bytes themselves. A zero byte cannot be
// carried.
function putText(text) {
  if (typeof text === 'string') {
    const view = reserve(kInput + text.length + 1);
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c < 1 || c > 0xff)
        throw new TypeError(`text character ${i + 1} (U+${c.toString(16).toUpperCase().padStart(4, '0')}) ` +
                            'is not one of U+0001..U+00FF');
      view[kInput + i] = c;
    }
    view[kInput + text.length] = 0;
    return;
  }
  if (text instanceof Uint8Array) {
    const zero = text.indexOf(0);
    if (zero >= 0) throw new TypeError(`text byte ${zero + 1} is zero: a text holds the bytes 1..255`);
    const view = reserve(kInput + text.length + 1);
    view.set(text, kInput);
    view[kInput + text.length] = 0;
    return;
  }
  throw new TypeError('a text is a string or a Uint8Array');
}

// Lays a code string out at kInput as the library reads it, one byte per
// UTF-16 unit, so that positions in a diagnosis are string positions. A unit
// that is no byte, and U+0000, become 0x01: like them, it is no code symbol.
function putCode(code) {
  if (typeof code !== 'string') throw new TypeError('a code string is a string');
  const view = reserve(kInput + code.length + 1);
  for (let i = 0; i < code.length; ++i) {
    const c = code.charCodeAt(i);
    view[kInput + i] = c >= 1 && c <= 0xff ? c : 1;
  }
  view[kInput + code.length] = 0;
  return kInput + code.length + 1;
}

function writeTime(date) {
  if (!(date instanceof Date)) date = new Date(date);
  const year = date.getUTCFullYear();
  // An invalid Date, or a year that no unsigned short holds, is no calendar time.
  if (!(year >= 0 && year <= 0xffff)) throw new ValdrinError(Status.E_CLOCK);
  const view = new DataView(memory.buffer);
  const fields = [year, date.getUTCMonth() + 1, date.getUTCDate(), date.getUTCHours(),
                  date.getUTCMinutes(), date.getUTCSeconds(), date.getUTCMilliseconds()];
  fields.forEach((v, i) => view.setUint16(kTime + 2 * i, v, true));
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
  if (exact && at === undefined) throw new TypeError('`exact` needs `at`');
  const when = at === undefined ? Date.now() : timeArgument(at);
  putText(text);
  writeTime(when);
  const n = ok(exact ? lib.valdrin_encrypt_at(kInput, kTime, kOut, kCodeCapacity)
                     : lib.valdrin_encrypt_from(kInput, kTime, 0, kOut, kCodeCapacity));
  return latin1(bytes().subarray(kOut, kOut + n));
}

/** The text bytes a code string carries. */
export function decryptBytes(code) {
  putCode(code);
  const n = ok(lib.valdrin_decrypt(kInput, kOut, kTextCapacity));
  return bytes().slice(kOut, kOut + n);
}

/** The text a code string carries, byte b as the character U+00bb. */
export function decrypt(code) {
  putCode(code);
  const n = ok(lib.valdrin_decrypt(kInput, kOut, kTextCapacity));
  return latin1(bytes().subarray(kOut, kOut + n));
}

// The readings of the parameters at kParams, laid out from `at` on.
function readingsOf(at) {
  const count = ok(lib.valdrin_readings(kParams, 0, 0));
  at = Math.ceil(at / 2) * 2;
  reserve(at + kTimeSize * count);
  ok(lib.valdrin_readings(kParams, at, count));
  const f = new Uint16Array(memory.buffer, at, 7 * count);
  const out = new Array(count);
  // Readings come in runs of one date: its midnight is worked out once a run,
  // which halves the time of this loop (a code has some 700 readings).
  let day = -1, midnight = 0;
  for (let i = 0, j = 0; i < count; ++i, j += 7) {
    const date = f[j] * 416 + f[j + 1] * 32 + f[j + 2];
    if (date !== day) {
      day = date;
      // Date.UTC takes the years 0..99 as 1900..1999; the library's start at 1601.
      midnight = Date.UTC(f[j], f[j + 1] - 1, f[j + 2]);
    }
    out[i] = new Date(midnight + ((f[j + 3] * 60 + f[j + 4]) * 60 + f[j + 5]) * 1000 + f[j + 6]);
  }
  return out;
}

/**
 * A code string's header: its code parameters, and every UTC time that gives
 * them (the times it may have been made at), earliest first.
 */
export function inspect(code) {
  const end = putCode(code);
  ok(lib.valdrin_inspect(kInput, kParams));
  return { key: i32(kParams), multiplier: i32(kParams + 4), addend: i32(kParams + 8), readings: readingsOf(end) };
}

/** Every UTC time that gives these code parameters, earliest first. */
export function readings({ key, multiplier, addend }) {
  const view = new DataView(memory.buffer);
  [key, multiplier, addend].forEach((v, i) => {
    if (!Number.isInteger(v) || v < -0x80000000 || v > 0x7fffffff)
      throw new TypeError(`${['key', 'multiplier', 'addend'][i]} is not a 32-bit integer`);
    view.setInt32(kParams + 4 * i, v, true);
  });
  return readingsOf(kInput);
}

/**
 * Why a code string does not decode, or that it does: the status decrypt
 * gives, its message, and the symbols at fault (1-based position and length,
 * 0 for none) in which field.
 */
export function check(code) {
  putCode(code);
  const status = lib.valdrin_check(kInput, kDiagnosis);
  return {
    status,
    message: strerror(status),
    field: kFields[i32(kDiagnosis + 4)] ?? null,
    position: i32(kDiagnosis + 8),
    length: i32(kDiagnosis + 12),
  };
}

/** The library's version, "1.0.1.2". */
export const version = latin1(cString(lib.valdrin_version()));
