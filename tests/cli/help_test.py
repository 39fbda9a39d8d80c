#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The help texts are made from man/valdrin.1 at build time; this checks
that the tool prints them and that nothing of roff is left in them.

    help_test.py --valdrin build/default/valdrin [--prefix wine]
                 --texts build/default/tools/valdrin/help --page man/valdrin.1
                 [--readme README.md ...]
"""

import argparse
import os
import re
import sys

import clirun

COMMANDS = ("encrypt", "decrypt", "inspect")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    clirun.add_arguments(parser)
    parser.add_argument("--texts", required=True, help="the folder of the derived texts")
    parser.add_argument("--page", required=True, help="the manual page they are made from")
    parser.add_argument("--readme", action="append", default=[],
                        help="a document whose synopsis lines must be the tool's own")
    args = parser.parse_args()

    def text(name):
        with open(os.path.join(args.texts, name + ".txt"), "rb") as f:
            return f.read()

    problems = []
    # What each way of asking prints: a derived text exactly, or (for -h) a
    # derived text and one line that points to the manual.
    asks = [(["--help"], text("manual"), False), (["help"], text("manual"), False),
            (["-h"], text("usage"), True)]
    for c in COMMANDS:
        asks += [([c, "--help"], text(c), False), (["help", c], text(c), False),
                 ([c, "--json", "--help"], text(c), False), ([c, "-h"], text(c + "-usage"), True)]
    for tool_args, want, hint in asks:
        status, out, err = clirun.run(args, tool_args)
        shown = " ".join(tool_args)
        if status != 0 or err:
            problems.append("valdrin %s: status %d, %r" % (shown, status, err))
        if hint:
            rest = out[len(want):]
            if not out.startswith(want) or not re.fullmatch(rb"\nTry 'valdrin [a-z ]*--help' for [^\n]*\n", rest):
                problems.append("valdrin %s printed %r, expected %r and a line naming --help" % (shown, out, want))
        elif out != want:
            problems.append("valdrin %s differs from %s's text" % (shown, args.page))

    # Nothing of roff in any text (filled text keeps to 78 columns by
    # construction; an example keeps its own lines), and every heading and
    # option of the page in the manual.
    names = ["manual", "usage"] + [c + s for c in COMMANDS for s in ("", "-usage")]
    for name in names:
        for n, line in enumerate(text(name).split(b"\n"), 1):
            if line.startswith(b".") or re.search(rb"\\[-efc(%&e ~]", line):
                problems.append("%s.txt line %d: %r" % (name, n, line))
    with open(args.page, "rb") as f:
        page = f.read()
    manual = text("manual")
    for heading in re.findall(rb"^\.SH (.*)$", page, flags=re.M):
        if not re.search(rb"^" + re.escape(heading.strip(b'"')) + rb"$", manual, flags=re.M):
            problems.append("the manual text lacks the heading %r" % heading)
    for option in set(re.findall(rb"\\-\\-([a-z][a-z-]*)", page)):
        if b"--" + option not in manual:
            problems.append("the manual text lacks --%s" % option.decode())

    # A synopsis line of a document ("valdrin decrypt [--json] ...") is the
    # tool's own, word for word.
    usage_lines = {line.strip() for line in text("usage").split(b"\n")}
    for readme in args.readme:
        with open(readme, "rb") as f:
            for n, line in enumerate(f.read().split(b"\n"), 1):
                if re.match(rb"valdrin (encrypt|decrypt|inspect) \[", line) and line.strip() not in usage_lines:
                    problems.append("%s line %d: %r is not the tool's synopsis" % (readme, n, line))

    for p in problems:
        print("FAIL " + p)
    print("help texts: %s" % ("failed" if problems else "passed"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
