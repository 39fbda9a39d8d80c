#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Batch round trip: generated device IDs through 'valdrin encrypt |
valdrin decrypt', one pipeline, must come back byte for byte and in order.

    round_trip.py --valdrin build/default/valdrin [--prefix wine]
                  [--count 100000] [--seed N]

The seed is printed; give it back with --seed (or VALDRIN_SEED) to repeat a
run.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile

import clirun
from device_ids import device_ids


def unpaired_brace(text):
    """Whether a brace of text is never closed or closes none."""
    depth = 0
    for b in text:
        if b == 0x7B:
            depth += 1
        elif b == 0x7D:
            if depth == 0:
                return True
            depth -= 1
    return depth > 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    clirun.add_arguments(parser)
    parser.add_argument("--count", type=int, default=100000)
    parser.add_argument("--seed", type=int,
                        default=int(os.environ.get("VALDRIN_SEED", random.randrange(1 << 32))))
    args = parser.parse_args()
    print("seed %d (repeat with --seed %d), %d IDs" % (args.seed, args.seed, args.count))

    ids = device_ids(args.seed, args.count)
    data = b"".join(i + b"\n" for i in ids)
    with tempfile.TemporaryFile() as source:
        source.write(data)
        source.seek(0)
        env = clirun.environment()
        enc = subprocess.Popen(clirun.command(args, ["encrypt"]), stdin=source,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        dec = subprocess.Popen(clirun.command(args, ["decrypt"]), stdin=enc.stdout,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        enc.stdout.close()  # decrypt alone holds the pipe's reading end
        out, dec_err = dec.communicate(timeout=600)
        enc_err = enc.stderr.read()
        enc.wait(timeout=60)

    ok = True
    # decrypt warns of every text no device ID can be (the arbitrary byte
    # strings among the IDs: a byte no ID holds, or a brace without its
    # pair), and of nothing else.
    suspect = [n for n, i in enumerate(ids, 1)
               if any(b <= 0x20 or b >= 0x7F or b == 0x2C for b in i) or unpaired_brace(i)]
    warned = [int(m) for m in re.findall(rb"^valdrin: line (\d+): the code decodes, but byte \d+ of its text "
                                         rb".*(?:which no device ID holds|a brace without its pair)", dec_err,
                                         flags=re.M)]
    if warned != suspect or len(dec_err.split(b"\n")) != len(suspect) + 1:
        print("decrypt: %d warnings for %d texts no device ID can be" % (len(warned), len(suspect)))
        ok = False
    dec_err = b""
    for name, p, err in (("encrypt", enc, enc_err), ("decrypt", dec, dec_err)):
        if p.returncode != 0 or err:
            print("%s: exit status %d, stderr %r" % (name, p.returncode, err[:2000]))
            ok = False
    if out != data:
        ok = False
        got = out.split(b"\n")
        for n, (want, have) in enumerate(zip(ids, got), 1):
            if want != have:
                print("line %d: sent %r, got back %r" % (n, want, have))
                break
        else:
            print("%d lines back, %d sent" % (len(got) - 1, len(ids)))
    print("round trip %s" % ("passed" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
