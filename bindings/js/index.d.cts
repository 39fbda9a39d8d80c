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
  E_TIME_TEXT: -10;
  E_LINE_LENGTH: -11;
  E_AMBIGUOUS: -12;
  E_ARGUMENT: -13;
}>;
/** One of the status values: 0, -1, ... -13. */
export type StatusValue = (typeof Status)[keyof typeof Status];
/** The error status values, every one but OK. */
export type ErrorStatus = Exclude<StatusValue, 0>;

/**
 * A failure the library reports; `status` is one of `Status`. An error about
 * a code string has the library's sentence as its message and names the
 * symbols at fault as `check` does.
 */
export declare class ValdrinError extends Error {
  constructor(status: ErrorStatus, message?: string, diagnosis?: Pick<Diagnosis, 'field' | 'position' | 'length'>);
  readonly name: 'ValdrinError';
  readonly status: ErrorStatus;
  /** For a code string: the field the symbols at fault lie in, null when none is named. */
  readonly field?: Field | null;
  /**
   * For a code string: 1-based position of the first symbol at fault, 0 when
   * none; for a time text (E_TIME_TEXT), of the character at fault.
   */
  readonly position?: number;
  /** For a code string: how many symbols from `position` on are at fault, 0 when none. */
  readonly length?: number;
  /** From decryptMany: the index of the code rejected. */
  readonly index?: number;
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

/**
 * The texts of many code strings, in order, crossing into the module once
 * for every 1024 of them: for many codes, faster than decrypt on each.
 * Throws what decrypt throws for the first code rejected, with its `index`.
 */
export declare function decryptMany(codes: readonly string[]): string[];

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

/**
 * The library's sentence for what is wrong with a code string: why it is
 * rejected, or which byte of its text no device ID holds; '' when nothing is.
 */
export declare function explain(code: string): string;

/** The first byte of a decoded text that no device ID holds. */
export interface Suspect {
  /** 1-based position of the byte in the text. */
  position: number;
  /** The byte, 1..255. */
  byte: number;
  /** The library's sentence, as `explain` gives it. */
  message: string;
}

export interface Decoded {
  /** The text, byte b as the character U+00bb. */
  text: string;
  /** Null when the text can be a device ID; else why not: the code is most likely mistyped. */
  suspect: Suspect | null;
}

/** The text a code string carries, and whether it is suspect. */
export declare function decode(code: string): Decoded;

/**
 * 1-based position of the first byte of a text that no device ID holds (one
 * past the longest device ID for a text too long), 0 when it can be one.
 */
export declare function suspect(text: Text): number;

export type Edit = 'replace' | 'swap' | 'drop' | 'add';

/** A code one edit away from a rejected or suspect one. */
export interface Suggestion {
  code: string;
  /** What it decodes to: a text that can be a device ID. */
  text: string;
  /** replace: the symbol at position; swap: those at position and position + 1; drop: the one at position; add: the one at position of the suggested code. */
  edit: Edit;
  /** 1-based. */
  position: number;
}

export interface SuggestOptions {
  /** The most suggestions to give; 10 when left out. */
  max?: number;
}

/** For a rejected or suspect code string, the codes one edit away whose texts can be device IDs, best first. */
export declare function suggest(code: string, options?: SuggestOptions): Suggestion[];

export interface LikelyOptions {
  /** The time to judge from; the current time when left out. */
  now?: Date | number;
}

export interface Likely {
  /** The latest reading at or before now + 5 minutes, else the earliest after it. */
  reading: Date;
  /** The readings within two days of it that the code cannot tell from it, earliest first. */
  alternatives: Date[];
}

/** When a code string (or a header's parameters) was most likely made; null when no reading gives them. */
export declare function likely(code: string | Params, options?: LikelyOptions): Likely | null;

/**
 * The reading an ISO 8601 time names (2024-05-17T15:35:00+02:00), as the
 * library reads one; throws ValdrinError E_TIME_TEXT (with `position`, the
 * 1-based character at fault) or E_CLOCK (outside 1601 to 30827).
 */
export declare function parseTime(text: string): Date;

/** A reading's ISO 8601 text as the library writes it, 2024-05-17T13:35:00.000Z. */
export declare function formatTime(at: Date | number): string;

/** The library's text for a status value. */
export declare function strerror(status: number): string;

/** The library's version, such as "1.0.1.2". */
export declare const version: string;

/**
 * The build of the module that runs: 'simd' where the engine has WebAssembly
 * SIMD, else 'portable' (under Node, VALDRIN_WASM=portable or simd asks).
 */
export declare const wasmBuild: 'simd' | 'portable';

/** A line, or a text of many lines: a string (read as UTF-8) or its bytes. */
export type LineInput = string | Uint8Array;

export interface ReadOptions {
  /** The time the likely reading is judged from; the current time when left out. */
  now?: Date | number;
  /** Refuse a line that needed cleaning or finding, and a suspect text. */
  strict?: boolean;
  /** Give the likely reading and its aliases (true when left out). */
  likely?: boolean;
  /** Read a code whose header is sound even when its body is not, as inspect does. */
  header?: boolean;
}

export interface RecordOptions extends ReadOptions {
  /** The member that names the item, 'line' when left out; null for none. */
  name?: string | null;
  /** Its value, from 1; 1 when left out. */
  number?: number;
}

export type ChangeKind = 'removed' | 'mapped' | 'cut' | 'joined';

/** One change that cleaning or finding made to a line, where it lies. */
export interface Change {
  kind: ChangeKind;
  /** 1, or 2 for the second line of a wrapped code. */
  line: number;
  /** 1-based place of the first character concerned in that line, in characters (code points). */
  character: number;
  /** The same in UTF-8 bytes. */
  byte: number;
  characters: number;
  bytes: number;
  /** The first character concerned, null for a byte that is no UTF-8. */
  codePoint: number | null;
  /** mapped: the code symbol it stands for; else null. */
  symbol: string | null;
}

/** The library's whole verdict on one line (valdrin_verdict). */
export interface Verdict {
  /** Status.OK when a text was read (suspect or not), else the status that rejects the line. */
  status: StatusValue;
  /** The line gives a text: status OK and not refused. */
  ok: boolean;
  /** A blank line: no item. */
  blank: boolean;
  /** `strict` refused a text that was read; `sentence` says why. */
  refused: boolean;
  /** Lines the item took: 1, or 2 for a wrapped code. */
  lines: number;
  /** readLines: the item's last line ended in a line feed. */
  ended: boolean;
  field: Field | null;
  /** 1-based symbol of the code at fault, 0 when none. */
  position: number;
  length: number;
  /** 1-based place in the line of the fault (of the code read, when found), in characters; 0 when none. */
  lineCharacter: number;
  /** The same in UTF-8 bytes. */
  lineByte: number;
  /** The first byte of the text that no device ID holds, null when none. */
  suspect: { position: number; byte: number } | null;
  /** The code as read: cleaned, found, joined (its first 259 symbols). */
  code: string;
  codeLength: number;
  /** The decoded text, byte b as U+00bb; null when it was not read. */
  text: string | null;
  /** Bytes in the text; -1 when it was not read. */
  textLength: number;
  /** What is wrong, in words; '' when nothing is. */
  sentence: string;
  /** What cleaning and finding did, in words; '' when nothing. */
  note: string;
  /** The changes kept, at most 8. */
  changes: Change[];
  /** How many changes were made. */
  changeCount: number;
  /** The suggestions kept, at most 16, best first. */
  suggestions: Suggestion[];
  /** How many there are. */
  suggestionCount: number;
  /** The likely reading; null when no reading gives the header, undefined when not asked. */
  likely: Likely | null | undefined;
  /** The header's parameters when the header is sound. */
  params: Params;
}

/** One item of readLines. */
export interface LineItem {
  /** Its first line, from 1. */
  line: number;
  verdict: Verdict;
  /** The library's JSON record, parsed; null for a blank line (and with `record: false`). */
  record: Record<string, unknown> | null;
}

/** The library's reading of one line as a person pastes it. */
export declare function readLine(line: LineInput, options?: ReadOptions): Verdict;

/** The library's JSON record of one line, as `valdrin decrypt --json` writes it; null for a blank line. */
export declare function record(line: LineInput, options?: RecordOptions): Record<string, unknown> | null;

export interface LinesOptions extends ReadOptions {
  /** Each item's record (true when left out); false gives the verdicts alone, every record null. */
  record?: boolean;
}

/** Every item of a text of many lines, wrapped codes and blank lines as the library reads them. */
export declare function readLines(text: LineInput, options?: LinesOptions): LineItem[];
