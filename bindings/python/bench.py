# SPDX-License-Identifier: MIT
"""Times the binding's calls, a call or a code at a time, against the
library's own decrypt in the same run (bench/ of a build, when it is there).

    VALDRIN_LIBRARY=build/default/libvaldrin.so.1 PYTHONPATH=bindings/python \\
        python3 bindings/python/bench.py [--ids N] [--repeat R] [--threads T] [--quick]

It makes N PCI IDs (20,000 by default) and their codes, then reports for
each call the best of R runs over all of them, in microseconds a call (a
code for the batch), and the batch's throughput with T threads (8) against
one, each thread decoding its own share in batches of 1,000. --quick runs
a small number of each, as a smoke test: its figures mean nothing.
"""

import argparse
import datetime as dt
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import valdrin  # noqa: E402


def best(repeat, fn):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times)


def threaded(threads, shares, batch):
    def work(share):
        for i in range(0, len(share), batch):
            valdrin.decrypt_many(share[i:i + batch])

    pool = [threading.Thread(target=work, args=(share,)) for share in shares[:threads]]
    start = time.perf_counter()
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    return time.perf_counter() - start


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--ids", type=int, default=20000)
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--threads", type=int, default=8)
    ap.add_argument("--batch", type=int, default=1000)
    ap.add_argument("--quick", action="store_true")
    a = ap.parse_args()
    if a.quick:
        a.ids, a.repeat = 200, 1
    ids = ["PCI\\VEN_{:04X}&DEV_{:04X}&SUBSYS_{:08X}&REV_{:02X}".format(
        0x8086 + i % 7, i % 65536, i * 2654435761 % 2**32, i % 256) for i in range(a.ids)]
    start = dt.datetime(2024, 5, 17, 13, 45, 30, 123000, tzinfo=dt.timezone.utc)
    reading = valdrin.Reading(2024, 5, 17, 13, 45, 30, 123)
    codes = [valdrin.encrypt_from(text, start)[0] for text in ids]
    raw = [c.encode("ascii") for c in codes]
    n = len(codes)
    print("valdrin {} ({}), Python {}.{}, {} IDs, best of {}".format(
        valdrin.library_version(), valdrin.library_path(), sys.version_info[0], sys.version_info[1], n, a.repeat))
    decrypt, decrypt_bytes, encrypt_from = valdrin.decrypt, valdrin.decrypt_bytes, valdrin.encrypt_from
    rows = [
        ("decrypt(str)", lambda: [decrypt(c) for c in codes]),
        ("decrypt_bytes(bytes)", lambda: [decrypt_bytes(c) for c in raw]),
        ("encrypt_from(str, datetime)", lambda: [encrypt_from(t, start) for t in ids]),
        ("encrypt_from(str, Reading)", lambda: [encrypt_from(t, reading) for t in ids]),
        ("decrypt_many(str), batches of {}".format(a.batch),
         lambda: [valdrin.decrypt_many(codes[i:i + a.batch]) for i in range(0, n, a.batch)]),
        ("decrypt_many(str), one batch", lambda: valdrin.decrypt_many(codes)),
        ("decrypt_many(bytes), one batch", lambda: valdrin.decrypt_many(raw)),
    ]
    for name, fn in rows:
        print("  {:36s} {:7.3f} us".format(name, best(a.repeat, fn) / n * 1e6))
    threads = max(1, a.threads)
    per = (n + threads - 1) // threads
    shares = [codes[i * per:(i + 1) * per] for i in range(threads)]
    one = best(a.repeat, lambda: threaded(1, [codes], a.batch))
    many = best(a.repeat, lambda: threaded(threads, shares, a.batch))
    print("  decrypt_many, {} threads against 1: {:.2f}x ({:.3f} us a code, against {:.3f})".format(
        threads, one / many, many / n * 1e6, one / n * 1e6))
    assert valdrin.decrypt_many(codes[:3]) == ids[:3]


if __name__ == "__main__":
    main()
