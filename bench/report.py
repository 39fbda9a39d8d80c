#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the ratios of a valdrin_bench run (Google Benchmark JSON, with
repetitions) against their targets; --markdown prints the table for a README. Each ratio is taken within one
repetition, so that the machine's drift cancels, and the median over the
repetitions is shown."""
import json
import statistics
import subprocess
import sys
from collections import defaultdict


def load(path):
    with open(path) as f:
        data = json.load(f)
    runs = defaultdict(dict)  # run_name -> repetition -> run
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        runs[b["run_name"]][b.get("repetition_index", 0)] = b
    return data.get("context", {}), runs


def ns(run):
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run.get("time_unit", "ns")]
    return run["real_time"] * scale


def medians(runs, f, *names):
    """Median over repetitions of f(run_of_name0, run_of_name1, ...)."""
    if not all(n in runs for n in names):
        return None
    reps = set.intersection(*(set(runs[n]) for n in names))
    values = [f(*(runs[n][r] for n in names)) for r in sorted(reps)]
    return statistics.median(values) if values else None


def machine():
    model = cores = "?"
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True).stdout
        for line in out.splitlines():
            key, _, value = line.partition(":")
            if key.strip() == "Model name":
                model = value.strip()
            if key.strip() == "CPU(s)":
                cores = value.strip()
    except OSError:
        pass
    return model, cores


def main():
    context, runs = load(sys.argv[1])
    rows = []  # (case, measured, target text, passed or None)

    def row(case, value, fmt, target=None, ok=None):
        if value is None:
            rows.append((case, "not measured", target or "", None))
        else:
            rows.append((case, fmt.format(value), target or "", None if ok is None else ok(value)))

    ratio = lambda name: medians(runs, lambda r: r["ratio"], name)
    row("decrypt: port / library", ratio("pair/decrypt_vs_port"), "{:.1f}x", ">= 50x", lambda v: v >= 50)
    inverse = lambda v: None if v is None else 1 / v
    # The pairs report reference / library; against AES the library's share is shown.
    row("decrypt: library / AES-128-CTR (EVP, idiomatic)", inverse(ratio("pair/decrypt_vs_aes_evp")), "{:.2f}")
    row("decrypt: library / AES-128-CTR (ECB blocks, fastest)", inverse(ratio("pair/decrypt_vs_aes_ecb")),
        "{:.2f}", "<= 1.0", lambda v: v <= 1.0)
    row("cl_decrypt / AES-128-CTR (ECB blocks, fastest)", inverse(ratio("pair/legacy_vs_aes_ecb")), "{:.2f}",
        "<= 1.0", lambda v: v <= 1.0)
    row("one verified attempt: port / library", ratio("pair/attempt_vs_port"), "{:.1f}x", ">= 60x",
        lambda v: v >= 60)

    # Each level of the one-pass reader the machine runs, picked by hand,
    # slowest first (the bench's rank is the row of the table of levels,
    # fastest first); the fastest is held to the targets, and each level
    # against the one below it.
    ranks = {n.split("/")[1]: r["rank"] for n in runs if n.startswith("level/") for r in runs[n].values()}
    levels = sorted(ranks, key=lambda name: -ranks[name])
    lib = lambda name: medians(runs, lambda r: r["lib_ns"], name)
    for i, name in enumerate(levels):
        top = i == len(levels) - 1
        dec, att = f"level/{name}/decrypt_vs_aes_ecb", f"level/{name}/attempt_vs_port"
        row(f"level {name}: decrypt / AES-128-CTR (ECB blocks)", inverse(ratio(dec)), "{:.2f}",
            "<= 1.0" if top else None, (lambda v: v <= 1.0) if top else None)
        row(f"level {name}: one verified attempt, port / library", ratio(att), "{:.1f}x",
            ">= 60x" if top else None, (lambda v: v >= 60) if top else None)
        if i > 0:
            below = levels[i - 1]
            for kind, case in (("decrypt", dec), ("attempt", att)):
                mine, theirs = lib(case), lib(case.replace(f"/{name}/", f"/{below}/"))
                value = None if mine is None or theirs is None else mine / theirs
                row(f"level {name}: {kind} time / level {below}'s", value, "{:.2f}", "<= 1.0", lambda v: v <= 1.0)

    lat = "encrypt_latency/iterations:1"
    c = lambda key: medians(runs, lambda r: r[key], lat)
    row("cl_encrypt p50", c("lib_p50_ns"), "{:.0f} ns", "<= 1000 ns", lambda v: v <= 1000)
    row("cl_encrypt mean / port's mean",
        medians(runs, lambda r: r["lib_mean_ns"] / r["port_mean_ns"], lat), "{:.2f}", "<= 1.1",
        lambda v: v <= 1.1)
    row("cl_encrypt mean", c("lib_mean_ns"), "{:.0f} ns")
    row("cl_encrypt p99", c("lib_p99_ns"), "{:.0f} ns")
    row("port's cl_encrypt mean", c("port_mean_ns"), "{:.0f} ns")
    row("port's cl_encrypt p50", c("port_p50_ns"), "{:.0f} ns")
    row("calls needing > 1 reading (counting clock)", c("counted_multi_share"), "{:.1%}")
    row("calls needing > 1 reading (cl_encrypt, by time)", c("lib_slow_share"), "{:.1%}")
    row("first attempts failing (scripted clock, 1 s)", c("scripted_multi_share"), "{:.1%}")

    t = "decrypt_threads/{}/real_time/threads:{}"
    scaling = lambda one, many: many["items_per_second"] / one["items_per_second"]
    for n in (2, 4, 8):
        row(f"decrypt codes/s, {n} threads / 1 thread", medians(runs, scaling, t.format("library", 1),
                                                                t.format("library", n)), "{:.2f}x")
    row("port's decrypt codes/s, 8 threads / 1 thread",
        medians(runs, scaling, t.format("port", 1), t.format("port", 8)), "{:.2f}x")
    # The port shares nothing between calls, so its scaling is what the
    # machine gives at that moment.
    row("8-thread scaling: library / port",
        medians(runs, lambda l1, l8, p1, p8: scaling(l1, l8) / scaling(p1, p8), t.format("library", 1),
                t.format("library", 8), t.format("port", 1), t.format("port", 8)),
        "{:.2f}", ">= 0.9", lambda v: v >= 0.9)

    length = "decrypt_length/library/{}"
    for n in (1, 10, 20, 40, 73):
        row(f"decrypt at {n} characters", medians(runs, ns, length.format(n)), "{:.0f} ns")
    row("decrypt at 73 / at 20 characters",
        medians(runs, lambda x, y: ns(x) / ns(y), length.format(73), length.format(20)), "{:.2f}",
        "<= 3.65", lambda v: v <= 73 / 20)

    for header in ("many", "fixed"):
        one, old = f"readings/{header}/one_pass", f"readings/{header}/batched"
        count = medians(runs, lambda r: r["readings"], one)
        label = f"valdrin_readings, {'?' if count is None else int(count)} readings"
        row(f"{label}: one pass", medians(runs, ns, one), "{:.0f} ns")
        row(f"{label}: batched, as before", medians(runs, ns, old), "{:.0f} ns")
        row(f"{label}: batched / one pass", medians(runs, lambda b, o: ns(b) / ns(o), old, one), "{:.1f}x")

    for header in ("many", "fixed"):
        window, every = f"likely/{header}/window", f"likely/{header}/every_reading"
        row(f"valdrin_likely, header '{header}': dates near now", medians(runs, ns, window), "{:.0f} ns",
            "<= 1000 ns", lambda v: v <= 1000)
        row(f"valdrin_likely, header '{header}': every reading, as before", medians(runs, ns, every), "{:.0f} ns")
        row(f"valdrin_likely, header '{header}': before / now",
            medians(runs, lambda b, w: ns(b) / ns(w), every, window), "{:.1f}x")

    cli = "cli_batch/iterations:1"
    row("valdrin decrypt batch / in-process", medians(runs, lambda r: r["cli_ratio"], cli), "{:.2f}x",
        "<= 2x", lambda v: v <= 2)
    row("  per code: CLI", medians(runs, lambda r: r["cli_ns_per_code"], cli), "{:.0f} ns")
    row("  per code: in-process", medians(runs, lambda r: r["in_process_ns_per_code"], cli), "{:.0f} ns")
    row("  peak memory of the tool", medians(runs, lambda r: r["cli_max_rss_kib"], cli), "{:.0f} KiB")
    cli_json = "cli_batch_json/iterations:1"
    row("valdrin decrypt --json batch / a C host's records in memory",
        medians(runs, lambda r: r["cli_host_ratio"], cli_json), "{:.2f}x", "<= 1.5x", lambda v: v <= 1.5)
    row("  the same, its output into /dev/null", medians(runs, lambda r: r["cli_null_host_ratio"], cli_json),
        "{:.2f}x")
    row("valdrin decrypt --json batch / in-process", medians(runs, lambda r: r["cli_ratio"], cli_json), "{:.2f}x")
    row("  per code: CLI --json", medians(runs, lambda r: r["cli_ns_per_code"], cli_json), "{:.0f} ns")
    row("  per code: CLI --json into /dev/null", medians(runs, lambda r: r["cli_null_ns_per_code"], cli_json),
        "{:.0f} ns")
    row("  per code: C host, valdrin_read_next + valdrin_record",
        medians(runs, lambda r: r["host_ns_per_code"], cli_json), "{:.0f} ns")
    row("  peak memory of the tool", medians(runs, lambda r: r["cli_max_rss_kib"], cli_json), "{:.0f} KiB")

    slowest = lambda *rs: max(ns(r) for r in rs) / 1e3
    suggest = ("suggest/258_replaced", "suggest/258_added", "suggest/258_dropped")
    row("valdrin_suggest, 258 symbols, slowest slip", medians(runs, slowest, *suggest),
        "{:.0f} us", "<= 1000 us", lambda v: v <= 1000)

    for name in ("decrypt/library", "decrypt/legacy", "decrypt/port", "decrypt/aes_evp", "decrypt/aes_ecb",
                 "attempt/library", "attempt/port"):
        row(f"{name} per call", medians(runs, ns, name), "{:.0f} ns")

    model, cpus = machine()
    reps = max((len(v) for v in runs.values()), default=0)
    if "--markdown" in sys.argv[2:]:
        print("| case | measured | target | |\n|---|---:|---|---|")
        for case, value, target, ok in rows:
            mark = "" if ok is None else ("pass" if ok else "**missed**")
            print(f"| {case.strip() or '&nbsp;'} | {value} | {target} | {mark} |")
        return
    print(f"machine: {model}, {cpus} CPUs visible; load average {context.get('load_avg', '?')}")
    print(f"medians over {reps} repetitions, each ratio taken within one repetition\n")
    width = max(len(r[0]) for r in rows)
    value_width = max(len(r[1]) for r in rows)
    failed = 0
    for case, value, target, ok in rows:
        mark = "" if ok is None else ("pass" if ok else "FAIL")
        failed += ok is False
        print(f"{case:<{width}}  {value:>{value_width}}  {target:<10} {mark}")
    print(f"\n{failed} target(s) missed" if failed else "\nevery target met")


if __name__ == "__main__":
    main()
