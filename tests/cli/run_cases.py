#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the valdrin tool's test cases: the table in cases.txt, checks built
from the shared vector file, and streaming checks on a pipe.

    run_cases.py --valdrin build/default/valdrin [--prefix wine]
                 --cases tests/cli/cases.txt --vectors tests/vectors.txt
                 [--header include/valdrin.h]
"""

import argparse
import concurrent.futures
import json
import os
import queue
import re
import subprocess
import sys
import threading

import clirun
import vectors

# ---------------------------------------------------------------------------
# The case table


class Case:
    def __init__(self, name, line):
        self.name = name
        self.line = line
        self.args = []
        self.stdin = b""
        self.stdout = b""
        self.stderr = b""
        self.stdout_has = []
        self.stderr_has = []
        self.status = 0


_ESCAPE = re.compile(rb"\\(x[0-9A-Fa-f]{2}|.)")
_SIMPLE = {b"n": b"\n", b"r": b"\r", b"t": b"\t", b"0": b"\0", b"\\": b"\\"}


def unescape(value):
    def one(m):
        e = m.group(1)
        if e.startswith(b"x") and len(e) == 3:
            return bytes([int(e[1:], 16)])
        if e in _SIMPLE:
            return _SIMPLE[e]
        raise ValueError("unknown escape \\" + e.decode("latin-1"))
    return _ESCAPE.sub(one, value)


def parse_cases(path, substitutions):
    """cases.txt: a case starts with 'case NAME'; then one entry a line:
    'arg V' one argument; 'in V', 'out V', 'err V' a line of standard input,
    expected output or expected error, V and LF; 'outhas V', 'errhas V' text
    the output or error must hold (the whole stream is then not compared);
    'inrepeat N V' V N times on standard input, without LF; 'status N' the
    exit status (default 0). A key ending in '*' takes V with
    escapes (\\n \\r \\t \\0 \\\\ \\xNN) and adds no LF. V is the rest of the
    line after one space, taken as is; {name} is replaced by a substitution.
    Lines starting with '#' and blank lines between cases are comments."""
    cases = []
    case = None
    with open(path, "rb") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip(b"\n")
            if line.endswith(b"\r"):
                line = line[:-1]
            if not line.strip() or line.startswith(b"#"):
                continue
            key, _, value = line.partition(b" ")
            for name, text in substitutions.items():
                value = value.replace(b"{" + name.encode() + b"}", text)
            escaped = key.endswith(b"*")
            if escaped:
                key = key[:-1]
                value = unescape(value)
            where = "%s:%d" % (path, number)
            if key == b"case":
                case = Case(value.decode("utf-8"), where)
                cases.append(case)
                continue
            if case is None:
                raise SystemExit("%s: an entry before the first case" % where)
            if key in (b"in", b"out", b"err") and not escaped:
                value += b"\n"
            if key == b"inrepeat":
                count, _, value = value.partition(b" ")
                case.stdin += value * int(count)
            elif key == b"arg":
                case.args.append(value)
            elif key == b"in":
                case.stdin += value
            elif key == b"out":
                case.stdout += value
            elif key == b"err":
                case.stderr += value
            elif key == b"outhas":
                case.stdout_has.append(value)
            elif key == b"errhas":
                case.stderr_has.append(value)
            elif key == b"status":
                case.status = int(value)
            else:
                raise SystemExit("%s: unknown key %r" % (where, key.decode("latin-1")))
    return cases


def show(data):
    text = data.decode("latin-1")
    return "\n".join("      |" + repr(line)[1:-1] for line in text.split("\n"))


def check_case(args, case):
    status, out, err = clirun.run(args, case.args, case.stdin)
    problems = []
    if status != case.status:
        problems.append("exit status %d, expected %d" % (status, case.status))
    if case.stdout_has:
        for want in case.stdout_has:
            if want not in out:
                problems.append("stdout lacks %r" % want)
    elif out != case.stdout:
        problems.append("stdout differs:\n    got:\n%s\n    expected:\n%s"
                        % (show(out), show(case.stdout)))
    if case.stderr_has:
        for want in case.stderr_has:
            if want not in err:
                problems.append("stderr lacks %r" % want)
    elif err != case.stderr:
        problems.append("stderr differs:\n    got:\n%s\n    expected:\n%s"
                        % (show(err), show(case.stderr)))
    return problems


# ---------------------------------------------------------------------------
# Checks from the shared vector file


def is_line(item):
    """Whether item can travel as one line of standard input unchanged."""
    return b"\n" not in item and not item.endswith(b"\r")


# What a rejected code's message says, by the library's status.
_REJECTION = {
    b"VALDRIN_E_CODE_LENGTH": b"the code ",
    b"VALDRIN_E_SYMBOL": b"is not a code symbol (position ",
    b"VALDRIN_E_HEADER": b"the header's ",
    b"VALDRIN_E_BODY": b"text byte ",
}


def suspect(text):
    """Whether no device ID can be text: a byte outside printable ASCII, a
    space or a comma, or more than 200 bytes. decrypt warns of it."""
    return len(text) > 200 or any(b <= 0x20 or b >= 0x7F or b == 0x2C for b in text)


def expect_lines(problems, title, status, out, err, want_status, want_out, want_err):
    """want_err: per result line, None for no message or the text the
    message for that line must hold."""
    if status != want_status:
        problems.append("%s: exit status %d, expected %d" % (title, status, want_status))
    if out != b"".join(w + b"\n" for w in want_out):
        problems.append("%s: %s" % (title, first_difference(out, b"".join(w + b"\n" for w in want_out))))
    messages = err.split(b"\n")[:-1]
    wanted = [(n, w) for n, w in enumerate(want_err, 1) if w is not None]
    if len(messages) != len(wanted):
        problems.append("%s: %d messages, expected %d:\n%s" % (title, len(messages), len(wanted), show(err)))
        return
    for m, (n, w) in zip(messages, wanted):
        if not m.startswith(b"valdrin: line %d: " % n) or w not in m:
            problems.append("%s: message %r, expected 'valdrin: line %d: ...%s...'" % (title, m, n, w.decode()))


def vector_checks(args, rows):
    """The vectors through the tool, in batches: encrypt --at at each
    reading, and decrypt and inspect over all codes on standard input."""
    problems = []
    encrypts = [r for r in rows if r["kind"] == "encrypt"]
    refusals = [r for r in rows if r["kind"] == "refuse"]
    decrypts = [r for r in rows if r["kind"] == "decrypt"]

    # encrypt --at: the texts a line carries on standard input, the others
    # as operands, both in one run per reading.
    by_time = {}
    for r in encrypts + refusals:
        by_time.setdefault(r["utc"], []).append(r)

    def check_reading(item):
        utc, group = item
        problems = []
        if any(r["kind"] == "refuse" and r["status"] == b"VALDRIN_E_CLOCK" for r in group):
            for r in group:
                status, out, err = clirun.run(args, [b"encrypt", b"--at", utc, b"--", r["text"]])
                if status != 2 or out or b"--at" not in err:
                    problems.append("encrypt --at %s (line %d): status %d, %r, expected a usage error"
                                    % (utc.decode(), r["line"], status, err))
            return problems
        for lines in (True, False):
            part = [r for r in group if is_line(r["text"]) == lines]
            if not part:
                continue
            want_out, want_err = [], []
            for r in part:
                if r["kind"] == "encrypt":
                    want_out.append(r["code"])
                    want_err.append(None)
                else:
                    want_out.append(b"")
                    want_err.append(b"the text is not carried at " + utc + b"; another millisecond"
                                    if r["status"] == b"VALDRIN_E_NOT_CARRIED"
                                    else b"a text has at most 73 bytes; this one has %d" % len(r["text"]))
            if lines:
                status, out, err = clirun.run(args, [b"encrypt", b"--at", utc],
                                              b"".join(r["text"] + b"\n" for r in part))
            else:
                status, out, err = clirun.run(args, [b"encrypt", b"--at", utc, b"--"] + [r["text"] for r in part])
                err = re.sub(rb"^valdrin: argument (\d+)", rb"valdrin: line \1", err, flags=re.M)
            expect_lines(problems, "encrypt --at %s" % utc.decode(), status, out, err,
                         1 if any(w is not None for w in want_err) else 0, want_out, want_err)
            # Each suggested millisecond must carry its text.
            for n, m in re.findall(rb"^valdrin: line (\d+): .* such as (\S+)$", err, flags=re.M):
                r = part[int(n) - 1]
                status, out, _ = clirun.run(args, [b"encrypt", b"--at", m, b"--", r["text"]])
                if status != 0:
                    problems.append("the suggested %s does not carry line %d's text" % (m.decode(), r["line"]))
        return problems

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for found in pool.map(check_reading, sorted(by_time.items())):
            problems.extend(found)

    # decrypt: every code a writer made, and the rejections.
    warning = b"which no device ID holds"
    items = [(r["code"], r["text"], warning if suspect(r["text"]) else None)
             for r in encrypts if is_line(r["text"])]
    for r in decrypts:
        # White space around a code is no part of it: the tool ignores it,
        # where the library rejects the character.
        if r["code"] != r["code"].strip(b" \t\n\v\f\r"):
            continue
        # A blank line is no item: its result line stays, empty, and nothing
        # is said of it.
        if not r["code"]:
            items.append((r["code"], b"", None))
            continue
        if r["status"] == b"VALDRIN_OK":
            items.append((r["code"], r["text"], warning if suspect(r["text"]) else None) if is_line(r["text"])
                         else (r["code"], b"", b"the text holds a line feed" if b"\n" in r["text"]
                               else b"the text ends in a carriage return"))
        else:
            items.append((r["code"], b"", _REJECTION[r["status"]]))
    status, out, err = clirun.run(args, [b"decrypt"], b"".join(c + b"\n" for c, _, _ in items))
    expect_lines(problems, "decrypt of the vector codes", status, out, err,
                 1 if any(e is not None for _, _, e in items) else 0,
                 [t for _, t, _ in items], [e for _, _, e in items])

    # inspect --json: the reading among the times listed, earliest first,
    # and the parameters that give the same code at the first and the last.
    made = [r for r in encrypts]
    remake = []
    status, out, err = clirun.run(args, [b"inspect", b"--json"], b"".join(r["code"] + b"\n" for r in made))
    lines = out.split(b"\n")
    if status != 0 or err or len(lines) != len(made) + 1:
        problems.append("inspect --json of the vector codes: status %d, %d lines\n%s"
                        % (status, len(lines) - 1, show(err)))
        return problems
    for n, (r, line) in enumerate(zip(made, lines), 1):
        got = strict_json(line)
        if got.get("line") != n or got.get("ok") is not True:
            problems.append("inspect (line %d): %s, expected line %d and ok" % (r["line"], line.decode(), n))
            continue
        # Every reading a code was made at is among its header's readings,
        # in the writer's range or not, sorted by time (not by text: a
        # five-digit year sorts after 9999).
        readings = got["readings"]
        if r["utc"].decode() not in readings or readings != sorted(readings, key=lambda t: (len(t), t)):
            problems.append("inspect (line %d): readings %s, expected %s among them, earliest first"
                            % (r["line"], readings, r["utc"].decode()))
        # The header's parameters are the code's: the text made at the
        # earliest and at the latest of its readings is the same code.
        if readings:
            remake.append((r, readings[0], readings[-1]))
        if got["text_length"] != len(r["text"]):
            problems.append("inspect (line %d): text_length %d, expected %d"
                            % (r["line"], got["text_length"], len(r["text"])))

    def check_remake(item):
        r, first, last = item
        problems = []
        for reading in (first, last):
            # On standard input where it can be a line: Windows gives
            # operands bytes past 127 through a code page.
            if is_line(r["text"]):
                status, out, err = clirun.run(args, [b"encrypt", b"--at", reading.encode()], r["text"] + b"\n")
            else:
                status, out, err = clirun.run(args, [b"encrypt", b"--at", reading.encode(), b"--", r["text"]])
            if status != 0 or out != r["code"] + b"\n":
                problems.append("encrypt --at %s of line %d's text: status %d, %r%s, expected %r"
                                % (reading, r["line"], status, out, err, r["code"]))
        return problems

    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for found in pool.map(check_remake, remake):
            problems.extend(found)
    return problems


def first_difference(got, want):
    g, w = got.split(b"\n"), want.split(b"\n")
    for i, (a, b) in enumerate(zip(g, w)):
        if a != b:
            return "line %d: got %r, expected %r" % (i + 1, a, b)
    if len(g) != len(w):
        return "%d lines, expected %d" % (len(g) - 1, len(w) - 1)
    return "same output"


# ---------------------------------------------------------------------------
# Streaming: each result arrives before the next item is written


def streaming_check(args, tool_args, items):
    """Feeds items one at a time through a pipe and waits for each result
    line before writing the next; returns the result lines."""
    p = subprocess.Popen(clirun.command(args, tool_args), stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=clirun.environment())
    lines = queue.Queue()

    def reader():
        for line in p.stdout:
            lines.put(line)
        lines.put(None)

    threading.Thread(target=reader, daemon=True).start()
    results = []
    try:
        for item in items:
            p.stdin.write(item + b"\n")
            p.stdin.flush()
            try:
                line = lines.get(timeout=60)
            except queue.Empty:
                raise AssertionError("no result for %r while the input stays open" % item)
            if line is None:
                raise AssertionError("output ended early")
            results.append(line.rstrip(b"\n"))
    finally:
        p.stdin.close()
        p.wait(timeout=60)
    return results


def streaming_checks(args, rows):
    problems = []
    sample = [r for r in rows if r["kind"] == "encrypt" and is_line(r["text"])][:3]
    try:
        codes = streaming_check(args, [b"encrypt"], [r["text"] for r in sample])
        texts = streaming_check(args, [b"decrypt"], codes)
        if texts != [r["text"] for r in sample]:
            problems.append("streamed encrypt | decrypt gave %r" % texts)
        made = streaming_check(args, [b"inspect", b"--json"], [r["code"] for r in sample])
        if [strict_json(m).get("line") for m in made] != list(range(1, len(sample) + 1)):
            problems.append("streamed inspect --json gave %r" % [m[:60] for m in made])
    except AssertionError as e:
        problems.append("streaming: %s" % e)
    return problems


# ---------------------------------------------------------------------------
# --json: strict JSON Lines, one object per item, texts carried exactly


def _no_constants(name):
    raise ValueError("not JSON: " + name)


def _no_duplicates(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a member twice: %r" % keys)
    return dict(pairs)


def strict_json(line):
    """One line as strict JSON: UTF-8, no NaN or Infinity, no member twice,
    one object and nothing after it."""
    obj = json.loads(line.decode("utf-8", errors="strict"), parse_constant=_no_constants,
                     object_pairs_hook=_no_duplicates)
    if not isinstance(obj, dict):
        raise ValueError("not an object: %r" % line)
    return obj


def text_of(obj):
    """A decrypt object's text as bytes: each character's value is a byte."""
    text = obj["text"].encode("latin-1")
    if text.hex() != obj["text_hex"]:
        raise ValueError("text and text_hex differ in %r" % obj)
    return text


def json_objects(problems, title, out, kind, count, numbers=None):
    """The objects of one run, checked for what every object carries;
    numbers, the item numbers they name when those are not 1 to count."""
    lines = out.split(b"\n")
    if lines[-1] != b"" or len(lines) - 1 != count:
        problems.append("%s: %d lines for %d items" % (title, len(lines) - 1, count))
        return None
    objects = []
    for n, line in enumerate(lines[:-1], 1):
        try:
            obj = strict_json(line)
        except ValueError as e:
            problems.append("%s, item %d: %s" % (title, n, e))
            return None
        number = numbers[n - 1] if numbers else n
        if obj.get(kind) != number or not isinstance(obj.get("ok"), bool) or list(obj)[:2] != [kind, "ok"]:
            problems.append("%s: object %d does not begin with %r: %d, \"ok\": %s" % (title, n, kind, number, obj))
        if obj.get("ok") is False:
            if not isinstance(obj.get("error"), str) or not obj["error"] or "status" not in obj:
                problems.append("%s: rejected object %d without status and error: %s" % (title, n, obj))
            if "field" in obj and not (obj["field"] in ("key", "multiplier", "addend", "body")
                                       and obj["position"] >= 1 and obj["length"] >= 1):
                problems.append("%s: object %d has a bad diagnosis: %s" % (title, n, obj))
        objects.append(obj)
    return objects


def json_checks(args, rows):
    problems = []
    good = [r for r in rows if r["kind"] == "encrypt" and is_line(r["text"])][:6]
    bad_codes = [b"#", b"bad#", b":+=", b"_" * 75, b":+=:_~:+::+]:+=:#=:.]:-~:+::..://:-::_._=@:::_:=_-/.]@_]+",
                 b"x" * 300]
    # A mixed batch for each command, good and bad items in turn, on
    # standard input and as operands.
    codes = []
    for r, bad in zip(good, bad_codes):
        codes += [r["code"], bad]
    for tool_args in ([b"decrypt", b"--json"], [b"inspect", b"--json"]):
        title = " ".join(a.decode() for a in tool_args)
        status, out, err = clirun.run(args, tool_args, b"".join(c + b"\n" for c in codes))
        objects = json_objects(problems, title + " < mixed batch", out, "line", len(codes))
        if status != 1 or err:
            problems.append("%s < mixed batch: status %d, stderr %r" % (title, status, err))
        if objects:
            for i, obj in enumerate(objects):
                if obj["ok"] != (i % 2 == 0):
                    problems.append("%s: object %d ok is %s" % (title, i + 1, obj["ok"]))
                if tool_args[0] == b"decrypt" and obj["ok"] and text_of(obj) != good[i // 2]["text"]:
                    problems.append("%s: object %d text %r" % (title, i + 1, obj))
                if tool_args[0] == b"inspect" and obj["ok"] and good[i // 2]["utc"].decode() not in obj["readings"]:
                    problems.append("%s: object %d lacks its reading: %s" % (title, i + 1, obj))
        status, out, err = clirun.run(args, tool_args + [b"--"] + codes)
        json_objects(problems, title + " on operands", out, "argument", len(codes))
    # Blank lines are no items: no object, and the lines after them keep
    # their numbers.
    status, out, err = clirun.run(args, [b"decrypt", b"--json"],
                                  good[0]["code"] + b"\n\n \t\r\n" + good[1]["code"] + b"\n")
    json_objects(problems, "decrypt --json < blank lines", out, "line", 2, [1, 4])
    if status != 0 or err:
        problems.append("decrypt --json < blank lines: status %d, stderr %r" % (status, err))
    texts = [r["text"] for r in good] + [b"x" * 74, b"abc\0def"]
    status, out, err = clirun.run(args, [b"encrypt", b"--json"], b"".join(t + b"\n" for t in texts))
    objects = json_objects(problems, "encrypt --json < texts", out, "line", len(texts))
    if objects:
        if [o["ok"] for o in objects] != [True] * len(good) + [False, False]:
            problems.append("encrypt --json: ok %s" % [o["ok"] for o in objects])
        if objects[-2].get("status") != -2 or objects[-1].get("status") is not None:
            problems.append("encrypt --json: rejections %s" % objects[-2:])
        made = [o for o in objects if o["ok"]]
        status, out, err = clirun.run(args, [b"decrypt", b"--json"], b"".join(o["code"].encode() + b"\n" for o in made))
        back = json_objects(problems, "decrypt --json of encrypt --json", out, "line", len(made))
        if back and [text_of(o) for o in back] != [r["text"] for r in good]:
            problems.append("encrypt --json | decrypt --json changed a text")
        for o in made:
            if not re.fullmatch(r"\d{4,5}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z", o["made"]):
                problems.append("encrypt --json: made %r" % o["made"])

    # Texts no result line shows exactly: through encrypt operands and
    # decrypt --json, twice round, byte for byte.
    awkward = [b"abc\r", b"line\nfeed", b"\r\n", b"\n", b"a\rb\r", b"\r", b"tab\there\n\r"]
    status, out, err = clirun.run(args, [b"encrypt", b"--"] + awkward)
    codes = out.split(b"\n")[:-1]
    if status != 0 or len(codes) != len(awkward):
        problems.append("encrypt of CR and LF texts: status %d, %r" % (status, err))
        return problems
    status, out, err = clirun.run(args, [b"decrypt", b"--"] + codes)
    messages = err.split(b"\n")[:-1]
    if status != 1 or out != b"\n" * len(awkward) or len(messages) != len(awkward) \
            or not all(b"--json" in m for m in messages):
        problems.append("plain decrypt of CR and LF texts: status %d, %r, %r" % (status, out, err))
    for round_trip in (1, 2):
        status, out, err = clirun.run(args, [b"decrypt", b"--json", b"--"] + codes)
        objects = json_objects(problems, "decrypt --json of CR and LF texts", out, "argument", len(codes))
        if not objects or status != 0 or [text_of(o) for o in objects] != awkward:
            problems.append("decrypt --json of CR and LF texts (round %d): %r" % (round_trip, out))
            break
        status, out, err = clirun.run(args, [b"encrypt", b"--"] + [text_of(o) for o in objects])
        codes = out.split(b"\n")[:-1]
    return problems


# ---------------------------------------------------------------------------
# A terminal as standard output: no decoded control byte reaches it


def run_on_terminal(args, tool_args):
    """Runs the tool with standard output on a pseudo-terminal in raw mode
    (no LF to CR LF), standard error on a pipe; returns (status, what the
    terminal received, stderr)."""
    import pty
    import tty
    master, slave = pty.openpty()
    tty.setraw(slave)
    try:
        p = subprocess.Popen(clirun.command(args, tool_args), stdin=subprocess.DEVNULL, stdout=slave,
                             stderr=subprocess.PIPE, env=clirun.environment())
    finally:
        os.close(slave)
    err = []
    reader = threading.Thread(target=lambda: err.append(p.stderr.read()), daemon=True)
    reader.start()
    shown = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the terminal's last writer has closed it
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    status = p.wait(timeout=120)
    reader.join(timeout=120)
    return status, shown, err[0] if err else b""


# Texts, their codes (made with encrypt --at 2024-05-17T13:45:30.600Z, the
# last at .000Z) and, for a text a terminal must not get, the byte its
# message names (None for a text the terminal shows).
_TERMINAL_TEXTS = [
    (b"\x1b]0;x\x07\x1b[2J", b":+=:_~:+::+]:+=:-=:.]:-~:+::..://:-::_._:/:-=..]:/__/]_@-:.._/_:/._]-",
     b"0x1B (byte 1)"),
    (b"a\tb", b":+=:_~:+::+]:+=:-=:.]:-~:+::..://:-::_._]].]_.:=", b"0x09 (byte 2)"),
    (b"\x7f", b":+=:_~:+::+]:+=:-=:.]:-~:+::..://:-::_..:/", b"0x7F (byte 1)"),
    (b"\xc2\x9b", b":+=:_~:+::+]:+=:-=:.]:-~:+::..://:-::_..]:_-]", b"0x9B (byte 2)"),
    (b"caf\xe9 \xa0\xff", b":+=:_~:+::+]:+=:-=:.]:-~:+::..://:-::_._]@_@.:-+.+=.=-_]+.=.", None),
    (b"PCI", b":+=:_~:+::+]:+=:-=:.]:-~:+::..://:-::_._~:_+-.:.", None),
    (b"\x9b", b":+::_]:-]:+~:++:-/:.]::/:+::./:/+:-@:._./-", b"0x9B (byte 1)"),
]


def terminal_checks(args):
    problems = []
    codes = [c for _, c, _ in _TERMINAL_TEXTS]
    # To a pipe, every text exactly (a message may still say that a text
    # is unlike a device ID, never that it was held back).
    status, out, err = clirun.run(args, [b"decrypt", b"--"] + codes)
    if status != 0 or b"terminal" in err or out != b"".join(t + b"\n" for t, _, _ in _TERMINAL_TEXTS):
        problems.append("decrypt to a pipe: status %d, %r, %r" % (status, out, err))
    try:
        status, shown, err = run_on_terminal(args, [b"decrypt", b"--"] + codes)
    except OSError as e:
        return ["no pseudo-terminal: %s" % e]
    want = b"".join((b"" if byte else t) + b"\n" for t, _, byte in _TERMINAL_TEXTS)
    # Under an emulator, its console stands between the tool and the
    # terminal (it adds CR, its own cursor sequences, a code page and line
    # wrapping): there, no refused text may arrive, and what is shown holds
    # the plain ones.
    emulated = bool(args.prefix.strip())
    if status != 1 or (shown != want if not emulated else
                       any(b in shown for b in (b"\x1b]0;x", b"\x07", b"\x1b[2J", b"\x7f")) or b"PCI" not in shown):
        problems.append("decrypt to a terminal: status %d, showed %r, expected 1 and %r" % (status, shown, want))
    # One message for each text held back, naming its item, the byte and
    # --json; none that says so for the others.
    messages = err.split(b"\n")[:-1]
    for n, (_, _, byte) in enumerate(_TERMINAL_TEXTS, 1):
        mine = [m for m in messages if m.startswith(b"valdrin: argument %d: " % n) and b"terminal" in m]
        if byte and (len(mine) != 1 or byte not in mine[0] or b"--json" not in mine[0]):
            problems.append("decrypt to a terminal: argument %d: %r, expected one message naming %s and --json"
                            % (n, mine, byte.decode()))
        if not byte and mine:
            problems.append("decrypt to a terminal: argument %d held back: %r" % (n, mine))
    # --json carries each text to the terminal as escapes.
    status, shown, err = run_on_terminal(args, [b"decrypt", b"--json", b"--"] + codes)
    if emulated:
        raw = b"\x07" in shown or b"\x1b]" in shown
    else:
        raw = any(c < 0x20 and c != 0x0A for c in shown) or shown.count(b"\n") != len(codes)
    if status != 0 or b"terminal" in err or raw:
        problems.append("decrypt --json to a terminal: status %d, %r, %r" % (status, shown, err))
    return problems


# ---------------------------------------------------------------------------
# Failing input and output: the system's reason in the message


def io_failure_checks(args):
    problems = []
    if not os.path.exists("/dev/full"):
        return problems
    for tool_args, stdin in (([b"encrypt", b"--at", b"2024-05-17T13:45:30.600Z", b"abc"], None),
                             ([b"decrypt"], b":++:.::-@:+~:+_://:+~:+-:+::_~:+:::]:.=\n"),
                             ([b"--help"], None)):
        with open("/dev/full", "wb") as full:
            p = subprocess.run(clirun.command(args, tool_args), input=stdin, stdout=full,
                               stderr=subprocess.PIPE, env=clirun.environment(), timeout=120)
        want = b"valdrin: cannot write to standard output: "
        if p.returncode != 1 or not p.stderr.startswith(want) or len(p.stderr.strip()) <= len(want):
            problems.append("%s > /dev/full: status %d, %r, expected 1 and %r with the reason"
                            % (b" ".join(tool_args).decode(), p.returncode, p.stderr, want))
    # A rejected operand of decrypt or inspect that names a file: the message
    # says how to read it. Not for encrypt, whose operands are texts.
    path = os.path.abspath(args.cases).encode()
    for command in (b"decrypt", b"inspect"):
        status, out, err = clirun.run(args, [command, path])
        hint = b" (to read a file, redirect it: < %s)\n" % path
        if status != 1 or not err.startswith(b"valdrin: argument 1: ") or not err.endswith(hint):
            problems.append("%s FILE: status %d, %r, expected the hint %r" % (command.decode(), status, err, hint))
    status, out, err = clirun.run(args, [b"encrypt", b"--at=2024-05-17T13:45:30.600Z", b"--", path])
    if b"redirect" in err:
        problems.append("encrypt FILE: %r" % err)
    # A directory as standard input cannot be read.
    directory = os.open(os.path.dirname(os.path.abspath(args.cases)), os.O_RDONLY)
    try:
        p = subprocess.run(clirun.command(args, [b"decrypt"]), stdin=directory, capture_output=True,
                           env=clirun.environment(), timeout=120)
    finally:
        os.close(directory)
    want = b"valdrin: cannot read standard input after line 0: "
    if p.returncode != 1 or not p.stderr.startswith(want) or len(p.stderr.strip()) <= len(want):
        problems.append("decrypt < a directory: status %d, %r, expected 1 and %r with the reason"
                        % (p.returncode, p.stderr, want))
    return problems


# ---------------------------------------------------------------------------


def header_version(path):
    with open(path, "rb") as f:
        m = re.search(rb'#define VALDRIN_VERSION_STRING "([^"]+)"', f.read())
    return m.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    clirun.add_arguments(parser)
    parser.add_argument("--cases", required=True)
    parser.add_argument("--vectors", required=True)
    parser.add_argument("--header", required=True, help="include/valdrin.h, for the version")
    parser.add_argument("--settings", nargs=4, metavar=("ALPHABET", "KEY", "MULTIPLIER", "ADDEND"),
                        help="the build's code settings; vectors under others are skipped")
    parser.add_argument("--jobs", type=int, default=4, help="cases run at once (default 4)")
    parser.add_argument("--only", help="run only the cases whose name holds this text")
    args = parser.parse_args()

    substitutions = {"version": header_version(args.header)}
    cases = parse_cases(args.cases, substitutions)
    failed = 0
    if args.only:
        cases = [c for c in cases if args.only in c.name]
    # Cases run a few at a time: under Wine, starting a process costs more
    # than the case itself.
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(lambda c: check_case(args, c), cases))
    for case, problems in zip(cases, results):
        if problems:
            failed += 1
            print("FAIL %s (%s)" % (case.name, case.line))
            for p in problems:
                print("    " + p)
    print("%d of %d cases passed" % (len(cases) - failed, len(cases)))

    if not args.only:
        rows = vectors.read(args.vectors, [s.encode() for s in args.settings] if args.settings else None)
        for title, problems in (("vectors", vector_checks(args, rows)),
                                ("streaming", streaming_checks(args, rows)),
                                ("--json", json_checks(args, rows)),
                                ("terminal", terminal_checks(args)),
                                ("input and output failures", io_failure_checks(args))):
            for p in problems:
                print("FAIL %s: %s" % (title, p))
            print("%s: %s" % (title, "failed" if problems else "passed"))
            failed += bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
