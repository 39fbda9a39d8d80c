# SPDX-License-Identifier: MIT
"""Reads the shared vector file, tests/vectors.txt (its header describes the
format): rows of TAB-separated fields, the kind first, under a 'settings'
row that names the build settings they hold for."""

import re

_ESCAPE = re.compile(rb"\\(\\|x[0-9a-f]{2})")


def unescape(field):
    def one(m):
        e = m.group(1)
        return b"\\" if e == b"\\" else bytes([int(e[1:], 16)])
    if re.search(rb"\\(?!\\|x[0-9a-f]{2})", _ESCAPE.sub(b"", field)):
        raise ValueError("a stray backslash in %r" % field)
    return _ESCAPE.sub(one, field)


def read(path, settings=None):
    """The rows whose settings row matches settings (a list of four byte
    strings: alphabet, master key, multiplier, addend; None takes all), as
    dicts with 'kind', 'line' and the fields by name, unescaped."""
    names = {
        b"encrypt": ("text", "utc", "code"),
        b"refuse": ("text", "utc", "status"),
        b"decrypt": ("code", "text", "status"),
        b"explain": ("code", "sentence"),  # tests/wording.txt
    }
    rows = []
    current = True
    with open(path, "rb") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip(b"\n")
            if not line or line.startswith(b"#"):
                continue
            fields = line.split(b"\t")
            if fields[0] == b"settings":
                current = settings is None or fields[1:] == list(settings)
                continue
            if not current or fields[0] not in names:
                continue
            row = {"kind": fields[0].decode(), "line": number}
            for name, value in zip(names[fields[0]], fields[1:]):
                row[name] = value if name in ("utc", "status") else unescape(value)
            rows.append(row)
    return rows
