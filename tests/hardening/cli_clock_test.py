#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""valdrin encrypt under system clocks from far before 1601 to far past 30827.

The tool runs with the test clock of clock_interpose.c in LD_PRELOAD, its UTC
clock standing at a given count of seconds since 1970 (VALDRIN_TEST_CLOCK=
at=S). A reading from 1601 to 30827 gives a code made at that reading (the
first millisecond from it that carries the text); any other is refused with
the tool's clock message and exit status 1, whatever its size: nanoseconds
since 1970 in 64 bits end in 2262 and begin in 1677, and seconds times 1000
overflow past 9.2e15.

    cli_clock_test.py VALDRIN_TOOL INTERPOSER_SO
"""
import json
import os
import subprocess
import sys

REFUSED = "the system clock gives no UTC time from 1601 to 30827"
PLAIN_REFUSED = "valdrin: argument 1: " + REFUSED + "\n"

# Seconds since 1970, and the minute the code must be made in (None: refused).
CASES = [
    (1715953530, "2024-05-17T13:45:"),
    (-11644473600, "1601-01-01T00:00:"),          # the first second
    (-9300000000, "1675-04-18T02:40:"),           # before 1677: ns since 1970 do not fit 64 bits
    (-2208988800, "1900-01-01T00:00:"),
    (0, "1970-01-01T00:00:"),
    (9300000000, "2264-09-14T21:20:"),            # past 2262, likewise
    (253402300799, "9999-12-31T23:59:"),
    (253402300800, "10000-01-01T00:00:"),
    (910670515140, "30827-12-31T23:59:"),         # the last minute
    (-11644473601, None),                         # 1600-12-31T23:59:59Z
    (910670515200, None),                         # 30828-01-01T00:00:00Z
    (1200000000000, None),                        # about the year 40000
    (-62135596800, None),                         # 0001-01-01
    (9223372036854775, None),                     # ms since 1970 at the edge of 64 bits
    (9223372036854775807, None),
    (-9223372036854775808, None),
]


def main():
    tool, interposer = sys.argv[1], sys.argv[2]
    failures = 0
    for seconds, minute in CASES:
        env = dict(os.environ, VALDRIN_TEST_CLOCK="at={}".format(seconds))
        env["LD_PRELOAD"] = " ".join(filter(None, [interposer, os.environ.get("LD_PRELOAD")]))
        # A sanitizer's runtime need not come first when a test clock does.
        env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
        run = subprocess.run([tool, "encrypt", "--json", "abc"], env=env, capture_output=True, timeout=60)
        out, err = run.stdout.decode(), run.stderr.decode()
        problem = None
        if minute is None:
            plain = subprocess.run([tool, "encrypt", "abc"], env=env, capture_output=True, timeout=60)
            item = json.loads(out)
            if (run.returncode, item.get("status"), item.get("error")) != (1, -8, REFUSED):
                problem = "expected the clock refused in the JSON item"
            elif (plain.returncode, plain.stdout, plain.stderr.decode()) != (1, b"\n", PLAIN_REFUSED):
                problem = "expected the clock refused on standard error: {!r}".format(plain.stderr)
        else:
            item = json.loads(out) if run.returncode == 0 else {}
            if run.returncode != 0 or err or not item.get("made", "").startswith(minute):
                problem = "expected a code made in the minute {}".format(minute)
        status = "FAIL" if problem else "ok"
        said = (" stderr " + err.strip()) if err else ""
        print("{} clock at {} s: exit {}, {}{}".format(status, seconds, run.returncode, out.strip(), said))
        if problem:
            print("  " + problem)
            failures += 1
    passed = len(CASES) - failures
    print("{} passed, {} failed".format(passed, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
