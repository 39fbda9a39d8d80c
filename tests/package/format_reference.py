#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A writer and both readers of valdrin code strings, written from
docs/format.md alone, with no use of the library.

    format_reference.py --vectors tests/vectors.txt [--library libvaldrin.so.1]
                        [--rejects fuzz/rejects] [--seed N] [--count N]

Checks every row of the vector file: encrypt rows are written again and read
back, refuse rows are refused, decrypt rows give the legacy reader's text and
the checked reader's verdict. With --rejects, every file in the folder's
body/, header/, length/ and symbol/ is refused for that reason. With
--library it also compares itself with the
library on generated texts, readings and damaged codes (a printed seed makes
a run reproducible). Exits 0 when everything agrees.
"""

import argparse
import ctypes
import os
import random
import re
import sys

HEADER_DIGITS = 39
TEXT_MAX = 73
LEGACY_INPUT_MAX = 259
# (start, digits, width of the header text, smallest and largest value)
FIELDS = ((0, 9, 3, 256, 999), (9, 15, 5, 0, 99999), (24, 15, 5, 2816, 46328))


class Settings:
    def __init__(self, alphabet, key, multiplier, addend):
        if len(alphabet) != 10 or len(set(alphabet)) != 10:
            raise ValueError("the alphabet must be ten distinct characters")
        self.alphabet = alphabet
        self.digit_of = {c: d for d, c in enumerate(alphabet)}
        self.master = (key, multiplier, addend)

    def __eq__(self, other):
        return (self.alphabet, self.master) == (other.alphabet, other.master)


# --- the stream cipher: 16-bit running key, keystream byte R >> 8, feedback
# --- of the cipher byte, zero bytes dropped.

def encipher(plain, params):
    key, mul, add = params
    r, out = key & 0xFFFF, bytearray()
    for p in plain:
        c = p ^ (r >> 8)
        if c:
            out.append(c)
        r = ((r + c) * mul + add) & 0xFFFF
    return bytes(out)


def decipher(cipher, params):
    key, mul, add = params
    r, out = key & 0xFFFF, bytearray()
    for c in cipher:
        p = c ^ (r >> 8)
        if p:
            out.append(p)
        r = ((r + c) * mul + add) & 0xFFFF
    return bytes(out)


# --- digits and symbols

def triplets(data):
    return "".join("%03d" % b for b in data)


def untriplets(digits):
    """Three digits a byte, its low 8 bits, nothing for 0; the empty string
    when the length is no multiple of three."""
    if len(digits) % 3:
        return b""
    values = (int(digits[i:i + 3]) & 0xFF for i in range(0, len(digits), 3))
    return bytes(v for v in values if v)


def triplets_sound(digits):
    return len(digits) % 3 == 0 and all(1 <= int(digits[i:i + 3]) <= 255 for i in range(0, len(digits), 3))


def read_decimal(text):
    """As C's atoi reads a short text: white space, a sign, digits."""
    i, n = 0, len(text)
    while i < n and text[i] in b" \t\n\v\f\r":
        i += 1
    sign = 1
    if i < n and text[i] in b"+-":
        sign = -1 if text[i] == ord("-") else 1
        i += 1
    value = 0
    while i < n and 0x30 <= text[i] <= 0x39:
        value = value * 10 + text[i] - 0x30
        i += 1
    return sign * value


# --- the readers

def legacy_decrypt(code, s):
    """What the legacy reader gives for any string of bytes: never fails."""
    if not HEADER_DIGITS <= len(code) <= LEGACY_INPUT_MAX:
        return b""
    digits = "".join(str(s.digit_of.get(chr(c), 0)) for c in code)
    params = [read_decimal(decipher(untriplets(digits[a:a + n]), s.master)) for a, n, _, _, _ in FIELDS]
    return decipher(untriplets(digits[HEADER_DIGITS:]), params)


def checked_decrypt(code, s):
    """(status name, text): the checked reader's verdict."""
    if len(code) < HEADER_DIGITS or len(code) > HEADER_DIGITS + 3 * TEXT_MAX or (len(code) - HEADER_DIGITS) % 3:
        return "VALDRIN_E_CODE_LENGTH", None
    if any(chr(c) not in s.digit_of for c in code):
        return "VALDRIN_E_SYMBOL", None
    digits = "".join(str(s.digit_of[chr(c)]) for c in code)
    params = []
    for start, n, width, low, high in FIELDS:
        field = digits[start:start + n]
        if not triplets_sound(field):
            return "VALDRIN_E_HEADER", None
        text = decipher(untriplets(field), s.master)
        if len(text) != width or not text.isdigit() or not low <= int(text) <= high:
            return "VALDRIN_E_HEADER", None
        params.append(int(text))
    body = digits[HEADER_DIGITS:]
    if not triplets_sound(body):
        return "VALDRIN_E_BODY", None
    cipher = untriplets(body)
    text = decipher(cipher, params)
    if len(text) != len(cipher):
        return "VALDRIN_E_BODY", None
    return "VALDRIN_OK", text


# --- the writer

def days_in_month(year, month):
    if month == 2:
        return 29 if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0) else 28
    return 30 if month in (4, 6, 9, 11) else 31


def calendar_time(t):
    year, month, day, hour, minute, second, ms = t
    return (1601 <= year <= 30827 and 1 <= month <= 12 and 1 <= day <= days_in_month(year, month)
            and hour <= 23 and minute <= 59 and second <= 59 and ms <= 999)


def code_params(t):
    year, month, day, hour, minute, second, ms = t
    key = ms + 256 if ms < 256 else ms
    multiplier = ((year - 1900) * 12 + month) * 30 + day + 11 * key
    if not 0 <= multiplier <= 99999:
        multiplier %= 65536   # too wide for five digits: carried modulo 65536
    addend = (hour * 23 + minute) * 60 + second + 11 * key
    return key, multiplier, addend


def encrypt_at(text, t, s):
    """(status name, code): one attempt at the reading t."""
    if len(text) > TEXT_MAX:
        return "VALDRIN_E_TEXT_LENGTH", None
    if not calendar_time(t):
        return "VALDRIN_E_CLOCK", None
    params = code_params(t)
    digits = ""
    for value, (_, _, width, _, _) in zip(params, FIELDS):
        digits += triplets(encipher(b"%0*d" % (width, value), s.master))
    digits += triplets(encipher(text, params))
    code = "".join(s.alphabet[int(d)] for d in digits).encode("latin-1")
    if len(code) < HEADER_DIGITS or legacy_decrypt(code, s) != text:
        return "VALDRIN_E_NOT_CARRIED", None
    return "VALDRIN_OK", code


# --- the vector file

def unescape(field):
    out, i = bytearray(), 0
    while i < len(field):
        c = field[i]
        if c == "\\":
            if field[i + 1:i + 2] == "\\":
                out.append(0x5C)
                i += 2
            elif re.match(r"x[0-9a-f]{2}", field[i + 1:i + 4]):
                out.append(int(field[i + 2:i + 4], 16))
                i += 4
            else:
                raise ValueError("a stray backslash at {} in {!r}".format(i, field))
        else:
            out.append(ord(c))
            i += 1
    return bytes(out)


def parse_reading(field):
    m = re.fullmatch(r"(\d{4,})-(\d{2,})-(\d{2,})T(\d{2,}):(\d{2,}):(\d{2,})\.(\d{3,})Z", field)
    if not m:
        raise ValueError("not a reading: " + field)
    return tuple(int(g) for g in m.groups())


def read_vectors(path):
    rows = []
    with open(path, encoding="latin-1") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#") or not line.strip():
                continue
            rows.append((number, line.split("\t")))
    return rows


def check_vectors(path, library_settings):
    rows = read_vectors(path)
    settings, failures, counts = None, [], {}

    def fail(number, what):
        failures.append("{}:{}: {}".format(path, number, what))

    for number, f in rows:
        kind = f[0]
        counts[kind] = counts.get(kind, 0) + 1
        if kind == "settings":
            settings = Settings(unescape(f[1]).decode("latin-1"), int(f[2]), int(f[3]), int(f[4]))
            continue
        if settings is None:
            fail(number, "a row before the settings row")
            continue
        if kind == "encrypt":
            text, t, code = unescape(f[1]), parse_reading(f[2]), unescape(f[3])
            status, made = encrypt_at(text, t, settings)
            if made != code:
                fail(number, "writing {!r} at {} gives {} {!r}, not {!r}".format(text, f[2], status, made, code))
            if legacy_decrypt(code, settings) != text:
                fail(number, "the legacy reader does not give the text back")
            if checked_decrypt(code, settings) != ("VALDRIN_OK", text):
                fail(number, "the checked reader does not give the text back")
        elif kind == "refuse":
            text, t, want = unescape(f[1]), parse_reading(f[2]), f[3]
            status, _ = encrypt_at(text, t, settings)
            if status != want:
                fail(number, "writing {!r} at {} gives {}, not {}".format(text, f[2], status, want))
        elif kind == "decrypt":
            code, text, want = unescape(f[1]), unescape(f[2]), f[3]
            legacy = legacy_decrypt(code, settings)
            if legacy != text:
                fail(number, "the legacy reader gives {!r}, not {!r}".format(legacy, text))
            status, checked = checked_decrypt(code, settings)
            if status != want or (want == "VALDRIN_OK" and checked != text):
                fail(number, "the checked reader gives {} {!r}, not {}".format(status, checked, want))
        else:
            fail(number, "unknown row kind " + repr(kind))
    if settings is not None and library_settings is not None and settings != library_settings:
        print("the vector file is for other build settings than the library's; its rows were checked "
              "against the file's own settings")
    print("vectors: {} rows ({}), {} failed".format(
        len(rows), ", ".join("{} {}".format(n, k) for k, n in sorted(counts.items())), len(failures)))
    return failures, settings


# --- side by side with the library

class _Time(ctypes.Structure):
    _fields_ = [(n, ctypes.c_ushort) for n in ("year", "month", "day", "hour", "minute", "second", "ms")]


STATUS_NAMES = {0: "VALDRIN_OK", -1: "VALDRIN_E_NULL", -2: "VALDRIN_E_TEXT_LENGTH", -3: "VALDRIN_E_BUFFER",
                -4: "VALDRIN_E_CODE_LENGTH", -5: "VALDRIN_E_SYMBOL", -6: "VALDRIN_E_HEADER",
                -7: "VALDRIN_E_BODY", -8: "VALDRIN_E_CLOCK", -9: "VALDRIN_E_NOT_CARRIED"}


def compare_with_library(path, s, seed, count):
    lib = ctypes.CDLL(path)
    lib.valdrin_encrypt_at.argtypes = [ctypes.c_char_p, ctypes.POINTER(_Time), ctypes.c_char_p, ctypes.c_size_t]
    lib.valdrin_decrypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]
    lib.cl_decrypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    lib.cl_decrypt.restype = ctypes.c_char_p
    rng = random.Random(seed)
    failures = []
    out = ctypes.create_string_buffer(300)
    codes = []
    for _ in range(count):
        n = rng.randrange(0, 75)
        text = bytes(rng.randrange(1, 256) if rng.random() < 0.3 else rng.randrange(0x20, 0x7F) for _ in range(n))
        t = (rng.choice([rng.randrange(1601, 30828), rng.randrange(1892, 2148)]), rng.randrange(1, 13),
             rng.randrange(1, 32), rng.randrange(24), rng.randrange(60), rng.randrange(60), rng.randrange(1000))
        mine = encrypt_at(text, t, s)
        r = lib.valdrin_encrypt_at(text, ctypes.byref(_Time(*t)), out, len(out))
        theirs = ("VALDRIN_OK", out.value) if r >= 0 else (STATUS_NAMES.get(r, str(r)), None)
        if mine != theirs:
            failures.append("writing {!r} at {}: reference {}, library {}".format(text, t, mine, theirs))
        if mine[1]:
            codes.append(mine[1])
    # Damaged codes: a symbol changed, a stray character, cut or grown.
    symbols = s.alphabet.encode("latin-1")
    for _ in range(count):
        code = bytearray(rng.choice(codes)) if codes else bytearray()
        how = rng.randrange(5)
        if how == 0 and code:
            code[rng.randrange(len(code))] = rng.choice(symbols)
        elif how == 1 and code:
            code[rng.randrange(len(code))] = rng.randrange(1, 256)
        elif how == 2:
            del code[rng.randrange(len(code) + 1):]
        elif how == 3:
            code += bytes(rng.choice(symbols) for _ in range(rng.randrange(1, 40)))
        else:
            code = bytearray(rng.choice(symbols) for _ in range(rng.randrange(0, 270)))
        code = bytes(code)
        legacy = lib.cl_decrypt(code, out)
        if legacy_decrypt(code, s) != legacy:
            failures.append("legacy reading of {!r}: reference {!r}, library {!r}".format(
                code, legacy_decrypt(code, s), legacy))
        r = lib.valdrin_decrypt(code, out, len(out))
        theirs = ("VALDRIN_OK", out.raw[:r]) if r >= 0 else (STATUS_NAMES.get(r, str(r)), None)
        if checked_decrypt(code, s) != theirs:
            failures.append("checked reading of {!r}: reference {}, library {}".format(
                code, checked_decrypt(code, s), theirs))
    print("library: {} writings and {} readings compared (seed {}), {} differ".format(
        count, count, seed, len(failures)))
    return failures


REJECT_KINDS = {"body": "VALDRIN_E_BODY", "header": "VALDRIN_E_HEADER", "length": "VALDRIN_E_CODE_LENGTH",
                "symbol": "VALDRIN_E_SYMBOL"}


def check_rejects(folder, s):
    failures, count = [], 0
    for kind, status in sorted(REJECT_KINDS.items()):
        sub = os.path.join(folder, kind)
        for name in sorted(os.listdir(sub)) if os.path.isdir(sub) else []:
            with open(os.path.join(sub, name), "rb") as f:
                code = f.read()
            count += 1
            verdict, _ = checked_decrypt(code, s)
            if verdict != status:
                failures.append("{}/{}: the checked reader gives {}, not {}".format(kind, name, verdict, status))
    if count == 0:
        failures.append("no reject files in " + folder)
    print("rejects: {} codes, {} not refused for their reason".format(count, len(failures)))
    return failures


def environment_settings():
    """The library's build settings, when the test harness names them."""
    alphabet, master = os.environ.get("VALDRIN_ALPHABET"), os.environ.get("VALDRIN_MASTER")
    if os.environ.get("VALDRIN_ALPHABET_HEX"):
        alphabet = bytes.fromhex(os.environ["VALDRIN_ALPHABET_HEX"]).decode("latin-1")
    if not alphabet or not master:
        return None
    key, mul, add = (int(v) for v in master.split(","))
    return Settings(alphabet, key, mul, add)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--vectors", required=True)
    ap.add_argument("--library")
    ap.add_argument("--rejects")
    ap.add_argument("--seed", type=int,
                    default=int(os.environ.get("VALDRIN_SEED", random.SystemRandom().randrange(2**32))))
    ap.add_argument("--count", type=int, default=20000)
    args = ap.parse_args()

    library_settings = environment_settings()
    failures, file_settings = check_vectors(args.vectors, library_settings)
    if args.rejects:
        failures += check_rejects(args.rejects, library_settings or file_settings)
    if args.library:
        s = library_settings or file_settings
        if s is None:
            failures.append("no build settings for the library: set VALDRIN_ALPHABET (or VALDRIN_ALPHABET_HEX) "
                            "and VALDRIN_MASTER")
        else:
            failures += compare_with_library(args.library, s, args.seed, args.count)
    for f in failures[:50]:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        print("rerun with --seed {} (or VALDRIN_SEED={})".format(args.seed, args.seed), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
