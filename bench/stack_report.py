#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The deepest stack of each exported call, from the call graphs that GCC's
-fcallgraph-info=su writes next to each object (*.ci): every function's own
frame, summed along the deepest chain of calls it can make. Calls into the C
library (memcpy, strnlen, clock_gettime) are listed, not counted.

usage: stack_report.py DIR [--limit BYTES] [--indirect SUBSTRING] [--objects O1:O2:...]
  --objects   the objects whose call graphs to read (O.ci beside each O.o):
              only those of the sources built now, not those a source that
              was since moved or removed left in DIR
  --indirect  the functions an indirect call may reach: those whose label
              contains SUBSTRING (the clock behind encrypt_code, the
              one-pass reader's levels behind read_code and check_code)."""
import argparse
import functools
import pathlib
import re
import subprocess
import sys

NODE = re.compile(r'node: \{ title: "([^"]+)" label: "([^"]*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"')
SIZE = re.compile(r"\\n(\d+) bytes \(([a-z,]+)\)")
EXPORTS = re.compile(r"^(valdrin_\w+|cl_\w+|_ZN8CVALDRINaSERKS_)$")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--limit", type=int, default=0)
    ap.add_argument("--indirect", action="append", default=[])
    ap.add_argument("--objects", default="")
    args = ap.parse_args()

    frames, labels, calls = {}, {}, {}
    if args.objects:
        files = sorted(pathlib.Path(o).with_suffix(".ci") for o in args.objects.split(":") if o)
        missing = [str(f) for f in files if not f.exists()]
        if missing:
            sys.exit("stack_report: no call graph " + ", ".join(missing))
    else:
        files = sorted(pathlib.Path(args.dir).rglob("*.ci"))
    if not files:
        sys.exit(f"stack_report: no *.ci files under {args.dir}")
    for path in files:
        text = path.read_text()
        for title, label in NODE.findall(text):
            labels.setdefault(title, label.split("\\n")[0])
            size = SIZE.search(label)
            if size:
                if size.group(2) != "static":
                    sys.exit(f"stack_report: {title} has a {size.group(2)} frame")
                frames[title] = int(size.group(1))
        for src, dst in EDGE.findall(text):
            calls.setdefault(src, set()).add(dst)
    indirect = {t for t in frames for s in args.indirect if s in labels.get(t, "")}

    external = {}

    @functools.lru_cache(maxsize=None)
    def deepest(f, path=()):
        if f in path:
            sys.exit(f"stack_report: recursion through {labels.get(f, f)}")
        best, chain = 0, ()
        for g in calls.get(f, ()):
            # An indirect call is taken to reach every named target but the
            # function that makes it: the reader that picks a level reads at
            # the level it picked, never through itself.
            targets = indirect - {f} if g == "__indirect_call" else {g}
            if g == "__indirect_call" and not targets:
                sys.exit(f"stack_report: {labels.get(f, f)} makes an indirect call; name its targets with --indirect")
            for t in targets:
                if t not in frames:
                    external.setdefault(path[0] if path else f, set()).add(labels.get(t, t).split("(")[0].split()[-1])
                    continue
                depth, sub = deepest(t, path + (f,))
                if depth > best:
                    best, chain = depth, sub
        return frames[f] + best, (f,) + chain

    # Readable names: demangled titles without their argument lists.
    mangled = sorted(frames)
    try:
        out = subprocess.run(["c++filt"], input="\n".join(t.split(":")[-1] for t in mangled),
                             capture_output=True, text=True).stdout.splitlines()
    except OSError:
        out = []
    short = {}
    for i, t in enumerate(mangled):
        name = out[i] if i < len(out) else labels[t]
        name = name.replace("(anonymous namespace)::", "").replace("valdrin::", "")
        clone = " [clone]" if "[clone" in name else ""
        name = name.split("(")[0] + clone
        short[t] = name

    exported = sorted(t for t in frames if EXPORTS.match(t))
    worst = 0
    print(f"{'exported call':<24} {'deepest stack':>14}  chain of frames")
    for f in exported:
        depth, chain = deepest(f)
        worst = max(worst, depth)
        names = " > ".join(f"{short[c]} {frames[c]}" for c in chain)
        print(f"{short[f]:<24} {depth:>8} bytes  {names}")
    libc = sorted({n for s in external.values() for n in s})
    print(f"\nnot counted, C library: {', '.join(libc)}")
    if args.limit:
        verdict = "within" if worst <= args.limit else "OVER"
        print(f"deepest: {worst} bytes, {verdict} the limit of {args.limit}")
        sys.exit(0 if worst <= args.limit else 1)


if __name__ == "__main__":
    main()
