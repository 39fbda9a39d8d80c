#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tests/pasted.txt: every case, over the codes of seeded device IDs, through
`valdrin decrypt --json` and, given --library, through the C interface
(valdrin_read_next and valdrin_record, by ctypes): what each record must
hold, the two records equal byte for byte, every record valid against
docs/record.schema.json, and per case the share of IDs that come back.

    pasted.py --valdrin build/default/valdrin [--prefix wine]
              --table tests/pasted.txt --schema docs/record.schema.json
              [--library build/default/libvaldrin.so] [--count 251] [--seed N]
"""

import argparse
import ctypes
import json
import random
import re
import sys

import clirun
import device_ids

NOW = "2024-05-17T14:00:00Z"
MADE = "2024-05-17T13:45:30.600Z"
_PLACEHOLDER = re.compile(rb"\{(?:code(?::(\d+))?(?::(\d+))?(?:\|(.)=([^}]*))?|(id))\}")


def read_table(path):
    cases = []
    with open(path, "rb") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip(b"\n")
            if not line or line.startswith(b"#"):
                continue
            fields = line.split(b"\t")
            if len(fields) != 4 or fields[0] != b"case":
                raise SystemExit("%s:%d: not a case: %r" % (path, n, line))
            expected = dict(item.split(b"=", 1) for item in fields[3].split(b" ") if item)
            cases.append({"line": n, "name": fields[1].decode(), "input": fields[2], "expected": expected})
    return cases


_ESCAPE = re.compile(rb"\\(\\|x[0-9A-Fa-f]{2}|n|r|t)")


def unescape(field):
    """\\, \\xHH, \\n, \\r, \\t; every other byte for itself."""
    named = {b"\\": b"\\", b"n": b"\n", b"r": b"\r", b"t": b"\t"}
    return _ESCAPE.sub(lambda m: named.get(m.group(1)) or bytes([int(m.group(1)[1:], 16)]), field)


def expand(template, code, text):
    """The input of a case for one code: escapes and placeholders."""
    out = b""
    at = 0
    for m in _PLACEHOLDER.finditer(template):
        out += unescape(template[at:m.start()])
        at = m.end()
        if m.group(5):
            out += text
            continue
        piece = code[int(m.group(1) or 0):int(m.group(2)) if m.group(2) else None]
        if m.group(3):
            piece = piece.replace(m.group(3), unescape(m.group(4)))
        out += piece
    return out + unescape(template[at:])


class Library:
    """The C interface, for the same records."""

    class Time(ctypes.Structure):
        _fields_ = [(n, ctypes.c_ushort) for n in ("year", "month", "day", "hour", "minute", "second", "ms")]

    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        self.verdict = ctypes.create_string_buffer(6860)
        self.record = ctypes.create_string_buffer(32768)
        self.now = self.Time(2024, 5, 17, 14, 0, 0, 0)
        self.lib.valdrin_read_next.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(self.Time),
                                               ctypes.c_uint, ctypes.c_void_p]
        self.lib.valdrin_record.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, ctypes.c_uint,
                                            ctypes.c_char_p, ctypes.c_size_t]

    def records(self, text):
        """The records of a text of many lines, as decrypt --json writes them."""
        out, at, number = [], 0, 1
        buf = ctypes.create_string_buffer(text, len(text))
        while True:
            taken = self.lib.valdrin_read_next(ctypes.addressof(buf) + at, len(text) - at, ctypes.byref(self.now), 2,
                                               self.verdict)
            if taken < 0:
                raise SystemExit("valdrin_read_next: %d" % taken)
            if taken == 0:
                return out
            n = self.lib.valdrin_record(self.verdict, b"line", number, 0, self.record, len(self.record))
            if n > 0:
                out.append(self.record.raw[:n])
            at += taken
            number += max(1, int.from_bytes(self.verdict.raw[16:20], "little"))


# A checker for the part of JSON Schema the record's schema uses: type,
# properties, required, items, enum, minimum, additionalProperties false.
def check_schema(value, schema, defs, where, problems):
    if "$ref" in schema:
        schema = defs[schema["$ref"].split("/")[-1]]
    kinds = schema.get("type")
    if kinds is not None:
        kinds = kinds if isinstance(kinds, list) else [kinds]
        py = {"object": dict, "array": list, "string": str, "boolean": bool, "null": type(None)}
        ok = any((k == "integer" and isinstance(value, int) and not isinstance(value, bool))
                 or (k in py and isinstance(value, py[k])) for k in kinds)
        if not ok:
            problems.append("%s: %r is not %s" % (where, value, "/".join(kinds)))
            return
    if "enum" in schema and value not in schema["enum"]:
        problems.append("%s: %r is none of %s" % (where, value, schema["enum"]))
    if "minimum" in schema and isinstance(value, int) and value < schema["minimum"]:
        problems.append("%s: %r is below %s" % (where, value, schema["minimum"]))
    if isinstance(value, dict):
        props = schema.get("properties", {})
        for name in schema.get("required", []):
            if name not in value:
                problems.append("%s: no member %r" % (where, name))
        for name, v in value.items():
            if name in props:
                check_schema(v, props[name], defs, "%s.%s" % (where, name), problems)
            elif schema.get("additionalProperties") is False:
                problems.append("%s: member %r is not in the schema" % (where, name))
    if isinstance(value, list) and "items" in schema:
        for i, v in enumerate(value):
            check_schema(v, schema["items"], defs, "%s[%d]" % (where, i), problems)


def text_of(record):
    return bytes.fromhex(record["text_hex"]) if "text_hex" in record else None


def judge(case, code, text, records, problems, where):
    """Whether the records of one case's input are what it expects."""
    e = case["expected"]
    if b"items" in e and len(records) != int(e[b"items"]):
        problems.append("%s: %d items, expected %s" % (where, len(records), e[b"items"].decode()))
        return False
    if not records:
        return b"items" in e
    r = records[0]
    checks = [
        (b"ok", lambda v: r["ok"] == (v == b"true")),
        (b"status", lambda v: r.get("status") == int(v)),
        (b"text", lambda v: text_of(r) == text),
        (b"lines", lambda v: len(r.get("lines", [r.get("line")])) == int(v)),
        (b"changes", lambda v: len(r.get("changes", [])) == int(v)),
        (b"kinds", lambda v: [c["kind"] for c in r.get("changes", [])] == v.decode().split(",")),
    ]
    for key, check in checks:
        if key in e and not check(e[key]):
            problems.append("%s: %s=%s expected, the record is %s"
                            % (where, key.decode(), e[key].decode(), json.dumps(r)[:600]))
            return False
    return True


def make_codes(args, ids):
    """The code of each ID at MADE, or at the millisecond the tool suggests
    when MADE does not carry it: reproducible for a seed."""
    status, out, err = clirun.run(args, [b"encrypt", b"--at", MADE.encode()], b"".join(i + b"\n" for i in ids))
    codes = out.split(b"\n")[:-1]
    for n, later in re.findall(rb"^valdrin: line (\d+): .* such as (\S+)$", err, flags=re.M):
        k = int(n) - 1
        status, out, _ = clirun.run(args, [b"encrypt", b"--at", later, b"--", ids[k]])
        codes[k] = out.rstrip(b"\n")
    if len(codes) != len(ids) or not all(codes):
        print("encrypt: %d codes for %d IDs: %r" % (len(codes), len(ids), err[:300]))
        return None
    return codes


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    clirun.add_arguments(parser)
    parser.add_argument("--table", required=True)
    parser.add_argument("--schema", required=True)
    parser.add_argument("--library")
    parser.add_argument("--count", type=int, default=251)
    parser.add_argument("--seed", type=int)
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.SystemRandom().randrange(1 << 32)
    print("seed %d (--seed %d repeats this run)" % (seed, seed))
    cases = read_table(args.table)
    with open(args.schema) as f:
        schema = json.load(f)
    defs = schema.get("$defs", {})

    ids = device_ids.device_ids(seed, args.count, raw_share=0)
    codes = make_codes(args, ids)
    if codes is None:
        return 1

    # Every case for every code, in one batch; a blank line after each, so
    # that no instance reads on into the next.
    instances, text, line = [], b"", 1
    for case in cases:
        least = int(case["expected"].get(b"min", b"0"))
        for code, i in zip(codes, ids):
            if len(code) <= least:
                continue
            body = expand(case["input"], code, i)
            lines = body.count(b"\n") + 1
            instances.append((case, code, i, line, line + lines))
            text += body + b"\n\n"
            line += lines + 1
    status, out, err = clirun.run(args, [b"decrypt", b"--json", b"--now", NOW.encode()], text)
    cli = out.split(b"\n")[:-1]
    problems = []
    if args.library:
        mine = [r.rstrip(b"\n") for r in Library(args.library).records(text)]
        if mine != cli:
            diff = next((k for k, (a, b) in enumerate(zip(mine, cli)) if a != b), min(len(mine), len(cli)))
            problems.append("the C interface and the tool differ at record %d:\n  C:    %r\n  tool: %r"
                            % (diff + 1, mine[diff] if diff < len(mine) else None,
                               cli[diff] if diff < len(cli) else None))
    records = []
    for raw in cli:
        r = json.loads(raw)
        check_schema(r, schema, defs, "record of line %s" % r.get("line"), problems)
        records.append(r)

    # Per case: how many IDs come back as the case expects; and no record
    # gives another text than its ID without saying so.
    by_line = {}
    for r in records:
        by_line.setdefault(r["line"], r)
    tally = {}
    silent = 0
    for case, code, i, first, end in instances:
        mine = [by_line[n] for n in range(first, end) if n in by_line]
        good = judge(case, code, i, mine, problems if len(problems) < 20 else [], "%s (%s)" % (case["name"], i))
        t = tally.setdefault(case["name"], [0, 0])
        t[0] += good
        t[1] += 1
        for r in mine:
            if r["ok"] and text_of(r) != i and "suspect" not in r and "changes" not in r:
                silent += 1
    width = max(len(n) for n in tally)
    for name, (good, total) in tally.items():
        print("%-*s  %4d of %4d  %6.2f%%" % (width, name, good, total, 100.0 * good / total))
    print("texts other than the ID without a warning or a change said: %d of %d records" % (silent, len(records)))
    if silent:
        problems.append("%d records gave another text without saying so" % silent)
    for p in problems[:20]:
        print("FAIL " + p)
    if any(good != total for good, total in tally.values()):
        print("FAIL not every case holds for every ID")
        return 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
