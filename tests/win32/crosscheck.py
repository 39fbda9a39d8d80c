#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Codes made by VALDRIN.dll decode in the Linux libvaldrin.so, and the reverse.

  crosscheck.py --wine-run WINE_RUN --build-dir DIR --host HOST_EXE \\
                --linux-library LIBVALDRIN_SO [--seed N]

The Windows side is host_test.exe's encode and decode filters under Wine,
calling the DLL; the Linux side is the shared library through ctypes. Both
must be built with the same alphabet and master parameters. Texts of every
length 0..73, bytes 1..255, are generated from a printed seed (VALDRIN_SEED
or --seed repeats a run). Exits 77, which the test reports as skipped, when
the Linux library has not been built.
"""

import argparse
import ctypes
import os
import random
import subprocess
import sys

TEXT_MAX = 73
CODE_MAX = 258
SAMPLES = [b"", b"PCI\\VEN_8086&DEV_15B8&SUBSYS_86721043&REV_00", b"USB\\VID_046D&PID_C52B",
           bytes(range(128, 201)), bytes(range(255, 182, -1))]


def texts(rng):
    out = list(SAMPLES)
    for n in range(TEXT_MAX + 1):
        out.append(bytes(rng.randint(1, 255) for _ in range(n)))
        out.append(bytes(rng.randint(128, 255) for _ in range(n)))
    return out


class Linux:
    def __init__(self, path):
        self.lib = ctypes.CDLL(path)
        for name in ("valdrin_encrypt", "valdrin_decrypt"):
            f = getattr(self.lib, name)
            f.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_size_t]
            f.restype = ctypes.c_int
        self.lib.cl_decrypt.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
        self.lib.cl_decrypt.restype = ctypes.c_char_p

    def encrypt(self, text):
        out = ctypes.create_string_buffer(CODE_MAX + 1)
        n = self.lib.valdrin_encrypt(text, out, len(out))
        if n < 0:
            raise RuntimeError("valdrin_encrypt(%s) failed: %d" % (text.hex(), n))
        return out.value

    def decrypt(self, code):
        """The text as valdrin_decrypt gives it, or its negative status."""
        out = ctypes.create_string_buffer(TEXT_MAX + 1)
        n = self.lib.valdrin_decrypt(code, out, len(out))
        return n if n < 0 else out.value

    def legacy_decrypt(self, code):
        out = ctypes.create_string_buffer(TEXT_MAX + 1)
        return self.lib.cl_decrypt(code, out)


def windows(args, mode, lines):
    """host_test.exe's filter over lines; one output line per input line."""
    data = "".join(line + "\n" for line in lines)
    run = subprocess.run([args.wine_run, "--text", args.build_dir, args.host, mode],
                         input=data, capture_output=True, text=True, timeout=600, check=False)
    if run.returncode != 0:
        sys.exit("host_test %s failed with status %d:\n%s" % (mode, run.returncode, run.stderr))
    out = run.stdout.splitlines()
    if len(out) != len(lines):
        sys.exit("host_test %s gave %d lines for %d" % (mode, len(out), len(lines)))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--linux-library", required=True)
    parser.add_argument("--seed", type=int, default=int(os.environ.get("VALDRIN_SEED") or 20240517))
    args = parser.parse_args()

    if not os.path.exists(args.linux_library):
        print("skipped: no Linux library at %s (cmake --preset default && cmake --build --preset default)"
              % args.linux_library)
        return 77
    linux = Linux(args.linux_library)
    print("VALDRIN_SEED=%d" % args.seed)
    sample = texts(random.Random(args.seed))
    failures = []

    # Windows writes, Linux reads with the checked and the legacy decoder.
    win_codes = windows(args, "encode", [t.hex() for t in sample])
    for text, code in zip(sample, win_codes):
        if code.startswith("error") or len(code) != 39 + 3 * len(text):
            failures.append("Windows encode of %s gave %r" % (text.hex(), code))
            continue
        raw = code.encode("ascii")
        got, legacy = linux.decrypt(raw), linux.legacy_decrypt(raw)
        if got != text or legacy != text:
            failures.append("Windows code %s for %s decodes on Linux to %r / %r"
                            % (code, text.hex(), got, legacy))

    # Linux writes, Windows reads.
    linux_codes = [linux.encrypt(t).decode("ascii") for t in sample]
    win_texts = windows(args, "decode", linux_codes)
    for text, code, got in zip(sample, linux_codes, win_texts):
        if got != text.hex():
            failures.append("Linux code %s for %s decodes on Windows to %s" % (code, text.hex(), got))

    for f in failures:
        print(f)
    print("%d texts each way, %d failures" % (len(sample), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
