// SPDX-License-Identifier: MIT
// The package's types, for `require` (index.cjs); index.d.ts gives the same
// to `import`.
/** Status values of the library; they never change. */
export declare const Status: Readonly<{
  OK: 0;
  E_NULL: -1;
  E_TEXT_LENGTH: -2;
  E_BUFFER: -3;
  E_CODE_LENGTH: -4;
  E_SYMBOL: -5;
  E_HEADER: -6;
  E_BODY: -7;
  E_CLOCK: -8;
  E_NOT_CARRIED: -9;
}>;
/** One of the status values: 0, -1, ... -9. */
export type StatusValue = (typeof Status)[keyof typeof Status];
/** The error status values, every one but OK. */
export type ErrorStatus = Exclude<StatusValue, 0>;

/** A failure the library reports; `status` is one of `Status`. */
export declare class ValdrinError extends Error {
  constructor(status: ErrorStatus, message?: string);
  readonly name: 'ValdrinError';
  readonly status: ErrorStatus;
}

/**
 * A text: a string of the characters U+0001..U+00FF (each the byte of its
 * code), or a Uint8Array of the bytes 1..255. Anything else is a TypeError.
 */
export type Text = string | Uint8Array;

export interface EncryptOptions {
  /** The UTC time to make the code at; the current time when left out. */
  at?: Date | number;
  /**
   * One attempt at `at` itself: a millisecond that does not carry the text
   * throws ValdrinError E_NOT_CARRIED. Otherwise the first millisecond from
   * `at` on that carries it is used.
   */
  exact?: boolean;
}

/** The code string of `text`. */
export declare function encrypt(text: Text, options?: EncryptOptions): string;

/** The text a code string carries, byte b as the character U+00bb. */
export declare function decrypt(code: string): string;

/** The text bytes a code string carries. */
export declare function decryptBytes(code: string): Uint8Array;

/** The code parameters of a code string's header. */
export interface Params {
  key: number;
  multiplier: number;
  addend: number;
}

export interface Inspection extends Params {
  /** Every UTC time from 1601 to 30827 that gives these parameters, earliest first. */
  readings: Date[];
}

/** A code string's header, validated and deciphered; the body is not read. */
export declare function inspect(code: string): Inspection;

/** Every UTC time from 1601 to 30827 that gives these parameters, earliest first. */
export declare function readings(params: Params): Date[];

export type Field = 'key' | 'multiplier' | 'addend' | 'body';

export interface Diagnosis {
  /** What decrypt gives for this code: Status.OK or the error status. */
  status: StatusValue;
  /** The library's text for the status. */
  message: string;
  /** The field the symbols at fault lie in; null when none are named. */
  field: Field | null;
  /** 1-based position of the first symbol at fault, 0 when none. */
  position: number;
  /** How many symbols from `position` on are at fault, 0 when none. */
  length: number;
}

/** Why a code string does not decode (or that it does), and the symbols at fault. */
export declare function check(code: string): Diagnosis;

/** The library's text for a status value. */
export declare function strerror(status: number): string;

/** The library's version, such as "1.0.1.2". */
export declare const version: string;

/**
 * The build of the module that runs: 'simd' where the engine has WebAssembly
 * SIMD, else 'portable' (under Node, VALDRIN_WASM=portable or simd asks).
 */
export declare const wasmBuild: 'simd' | 'portable';
