#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""decrypt over standard input that fails part-way: for every byte count N of
a short input, the items are exactly the lines read whole before the error,
and the message names the line the error cut short."""
import argparse
import json
import os
import subprocess
import sys


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--valdrin", required=True)
    parser.add_argument("--preload", required=True)
    args = parser.parse_args()
    ids = [b"PCI\\VEN_8086&DEV_15B8", b"USB\\VID_046D&PID_C52B"]
    codes = [subprocess.run([args.valdrin, "encrypt", "--at", "2024-05-17T13:45:30.601Z", "--", i.decode()],
                            check=True, capture_output=True).stdout.rstrip(b"\n") for i in ids]
    # A wrapped code, a blank line and a CRLF line among them.
    lines = [codes[0], codes[1][:40], codes[1][40:], b"", codes[0] + b"\r"]
    texts = [ids[0], ids[1], None, None, ids[0]]
    data = b"".join(line + b"\n" for line in lines)
    ends, at = [], 0
    for line in lines:
        at += len(line) + 1
        ends.append(at)
    problems = []
    for n in range(len(data) + 2):
        env = dict(os.environ, LD_PRELOAD=args.preload, READ_ERROR_AFTER=str(n))
        for json_out in (False, True):
            p = subprocess.run([args.valdrin, "decrypt"] + (["--json"] if json_out else []), input=data,
                               capture_output=True, env=env, timeout=60)
            whole = sum(1 for e in ends if e <= n)  # lines read whole
            err = p.stderr.decode(errors="replace")
            if n <= len(data):
                cut = n not in [0] + ends
                want = ("in line %d, which is cut short" % (whole + 1)) if cut else ("after line %d" % whole)
                if p.returncode != 1 or "cannot read standard input " + want not in err:
                    problems.append("N=%d: status %d, %r; expected 1 and '%s'" % (n, p.returncode, err, want))
            out = p.stdout.split(b"\n")[:-1]
            # The texts given are those of the items whose lines were all read.
            got = [json.loads(o).get("text") for o in out] if json_out else out
            # Line 2 alone is no code (rejected: no text); with line 3 it is
            # one item. Plain output keeps a line for every input line.
            shown = [texts[0], texts[1] if whole >= 3 else None, None, None, texts[4]][:whole]
            if json_out:
                records = [texts[0], texts[1] if whole >= 3 else None, texts[4]]
                expected = [t.decode() if t is not None else None
                            for t in records[:(0, 1, 2, 2, 2, 3)[whole]]]
            else:
                expected = [t if t is not None else b"" for t in shown]
            if got != expected:
                problems.append("N=%d%s: items %r, expected %r" % (n, " --json" if json_out else "", got, expected))
    for problem in problems[:20]:
        print("FAIL", problem)
    print("%d byte counts, %d problems" % (len(data) + 2, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
