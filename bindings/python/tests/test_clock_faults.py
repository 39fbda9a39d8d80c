# SPDX-License-Identifier: MIT
"""encrypt() returns under clocks that stand still, run back or fail.

Each case starts a Python process with the test clock of
tests/hardening/clock_interpose.c in LD_PRELOAD, so that the library's
clock_gettime calls reach it, and calls valdrin.encrypt on a text whose first
byte is 1, which no reading with milliseconds below 512 carries. A writer that
waited for the clock to bring a reading that carries it would never return.

    VALDRIN_CLOCK_INTERPOSE=build/default/tests/hardening/libvaldrin_clock_interpose.so \\
    VALDRIN_LIBRARY=build/default/libvaldrin.so.1 PYTHONPATH=bindings/python \\
        python3 -m unittest discover -s bindings/python/tests -p test_clock_faults.py

ctest runs it so (hardening.python_clock, label python); without
VALDRIN_CLOCK_INTERPOSE it is skipped.
"""

import datetime as dt
import json
import os
import subprocess
import sys
import unittest

INTERPOSE = os.environ.get("VALDRIN_CLOCK_INTERPOSE")

# The UTC clock that stands still reads this for ever.
STANDING = dt.datetime(2024, 5, 17, 13, 45, 30, 100000, tzinfo=dt.timezone.utc)

# Run in the child: the code encrypt() gives, and the one encrypt_from() gives
# from the standing clock's reading, or the status encrypt() raised.
CHILD = r"""
import datetime as dt, json, sys, valdrin
text = bytes.fromhex(sys.argv[1])
try:
    code = valdrin.encrypt(text)
except valdrin.ValdrinError as e:
    print(json.dumps({"status": int(e.status)}))
    sys.exit(0)
standing = dt.datetime(*json.loads(sys.argv[2]), tzinfo=dt.timezone.utc)
print(json.dumps({"code": code, "back": valdrin.decrypt_bytes(code).hex(),
                  "from_standing": valdrin.encrypt_from(text, standing)[0]}))
"""

UTC_FAULTS = ("real", "stand", "seconds", "back", "fail")
MONOTONIC_FAULTS = ("real", "stand", "back", "fail")
TEXTS = (b"\x01", b"\x01PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00")


@unittest.skipUnless(INTERPOSE and sys.platform.startswith("linux"),
                     "needs VALDRIN_CLOCK_INTERPOSE, the test clock's shared object (Linux)")
class ClockFaults(unittest.TestCase):
    def encrypt_under(self, utc, monotonic, text):
        env = dict(os.environ, VALDRIN_TEST_CLOCK="{}:{}".format(utc, monotonic))
        env["LD_PRELOAD"] = " ".join(filter(None, [INTERPOSE, os.environ.get("LD_PRELOAD")]))
        standing = [STANDING.year, STANDING.month, STANDING.day, STANDING.hour, STANDING.minute,
                    STANDING.second, STANDING.microsecond]
        try:
            run = subprocess.run([sys.executable, "-c", CHILD, text.hex(), json.dumps(standing)],
                                 env=env, capture_output=True, text=True, timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("encrypt() did not return within 60 s")
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout)

    def test_every_pair_of_faults(self):
        for utc in UTC_FAULTS:
            for monotonic in MONOTONIC_FAULTS:
                for text in TEXTS:
                    with self.subTest(utc=utc, monotonic=monotonic, length=len(text)):
                        got = self.encrypt_under(utc, monotonic, text)
                        if utc == "fail":
                            self.assertEqual(got, {"status": -8})  # E_CLOCK: no clock
                            continue
                        self.assertEqual(bytes.fromhex(got["back"]), text)
                        self.assertEqual(len(got["code"]), 39 + 3 * len(text))
                        if utc == "stand":
                            # It went on from the one reading as encrypt_from does.
                            self.assertEqual(got["code"], got["from_standing"])


if __name__ == "__main__":
    unittest.main()
