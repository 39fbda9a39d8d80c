#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""tests/wording.txt through `valdrin decrypt`: each code's message is the
library's sentence, after the item's name and before any suggestions, and a
code with nothing wrong gets no message.

    wording.py --valdrin build/default/valdrin [--prefix wine]
               --wording tests/wording.txt [--settings ALPHABET KEY MULTIPLIER ADDEND]
"""

import argparse
import sys

import clirun
import vectors


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    clirun.add_arguments(parser)
    parser.add_argument("--wording", required=True)
    parser.add_argument("--settings", nargs=4, metavar=("ALPHABET", "KEY", "MULTIPLIER", "ADDEND"))
    args = parser.parse_args()
    settings = [s.encode() for s in args.settings] if args.settings else None
    rows = vectors.read(args.wording, settings)
    if not rows:
        print("no rows for these build settings")
        return 0
    # One run, a code a line: white space around a code is no part of it,
    # which no row relies on.
    status, out, err = clirun.run(args, [b"decrypt"], b"".join(r["code"] + b"\n" for r in rows))
    messages = {}
    for m in err.split(b"\n")[:-1]:
        head, _, rest = m.partition(b": line ")
        number, _, words = rest.partition(b": ")
        if head != b"valdrin" or not number.isdigit() or int(number) in messages:
            print("an unexpected message: %r" % m)
            return 1
        messages[int(number)] = words
    problems = 0
    for n, r in enumerate(rows, 1):
        got = messages.get(n)
        want = r["sentence"]
        # A blank line is no item: the tool says nothing of it, where
        # valdrin_explain words the empty code.
        if not r["code"].strip(b" \t"):
            want = b""
        if not want:
            ok = got is None
        else:
            ok = got is not None and (got == want or got.startswith(want + b"; did you mean "))
        if not ok:
            problems += 1
            print("wording.txt line %d: message %r, expected %r" % (r["line"], got, want))
    refused = [r for r in rows if r["sentence"] and r["code"].strip(b" \t")
               and not r["sentence"].startswith(b"the code decodes")]
    want_status = 1 if refused else 0
    if status != want_status:
        problems += 1
        print("exit status %d, expected %d" % (status, want_status))
    print("%d rows, %d problems" % (len(rows), problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
