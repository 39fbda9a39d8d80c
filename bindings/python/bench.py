# SPDX-License-Identifier: MIT
"""Times the binding's calls, a call or a code at a time, beside the
library's own calls over the same inputs in the same run (timed in C).

    VALDRIN_LIBRARY=build/default/libvaldrin.so.1 PYTHONPATH=bindings/python \\
        python3 bindings/python/bench.py [--ids N] [--repeat R] [--threads T] [--quick]

It makes N PCI IDs of 44 characters (20,000 by default) and their codes,
then reports for each call the best of R runs over all of them, in
microseconds a call (a code for the batch), and the batch's throughput with
T threads (8) against one, each thread decoding its own share in batches of
B codes (10,000). --quick runs a few of each, as a smoke test: its figures
mean nothing.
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
    ap.add_argument("--batch", type=int, default=10000)
    ap.add_argument("--quick", action="store_true")
    a = ap.parse_args()
    if a.quick:
        a.ids, a.repeat, a.batch = 200, 1, 100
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
    library = {
        "decrypt": valdrin._native.library_time("decrypt", raw, reading, a.repeat) / 1e3,
        "encrypt_from": valdrin._native.library_time("encrypt_from", [t.encode() for t in ids], reading,
                                                     a.repeat) / 1e3,
    }
    print("  the library's own, from C: decrypt {:.3f} us, encrypt_from {:.3f} us".format(
        library["decrypt"], library["encrypt_from"]))
    rows = [
        ("decrypt(str)", lambda: [decrypt(c) for c in codes]),
        ("decrypt_bytes(bytes)", lambda: [decrypt_bytes(c) for c in raw]),
        ("encrypt_from(str, datetime)", lambda: [encrypt_from(t, start) for t in ids]),
        ("encrypt_from(str, Reading)", lambda: [encrypt_from(t, reading) for t in ids]),
        ("decrypt_many(str), batches of 1000",
         lambda: [valdrin.decrypt_many(codes[i:i + 1000]) for i in range(0, n, 1000)]),
        ("decrypt_many(str), one batch", lambda: valdrin.decrypt_many(codes)),
        ("decrypt_many(bytes), one batch", lambda: valdrin.decrypt_many(raw)),
    ]
    for name, fn in rows:
        took = best(a.repeat, fn) / n * 1e6
        own = library["encrypt_from" if name.startswith("encrypt") else "decrypt"]
        print("  {:36s} {:7.3f} us  ({:4.1f}x the library's)".format(name, took, took / own))
    # Enough codes for several batches in each thread: the codes over again,
    # each a str of its own, as codes read in are (threads that shared the
    # objects would contend for their reference counts).
    threads = max(1, a.threads)
    many_codes = [c.encode().decode() for c in codes * max(1, -(-threads * a.batch * 4 // n))]
    per = -(-len(many_codes) // threads)
    shares = [many_codes[i * per:(i + 1) * per] for i in range(threads)]
    one = best(a.repeat, lambda: threaded(1, [many_codes], a.batch))
    many = best(a.repeat, lambda: threaded(threads, shares, a.batch))
    total = len(many_codes)
    print("  decrypt_many, {} codes in batches of {}, {} threads against 1: {:.2f}x ({:.3f} us a code, "
          "against {:.3f})".format(total, a.batch, threads, one / many, many / total * 1e6, one / total * 1e6))
    assert valdrin.decrypt_many(codes[:3]) == ids[:3]


if __name__ == "__main__":
    main()
