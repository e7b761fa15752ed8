#!/usr/bin/env python3
"""Runs the benchmark program with repetitions and prints each pair's ratio of medians.

A benchmark with a "nodes" counter (BM_TextPath/<Name>) has no pair: its median is shown divided
by the count, as ns per node.

A pair is two benchmarks of one group, "BM_<Family>/<Name>/<ours>" and
"BM_<Family>/<Name>/<theirs>", where the C library's side is named after the call it makes:
ours8 pairs with snprintf, ours16 with swprintf, and ours with snprintf. Every figure comes from
one run, and the repetitions of all benchmarks run interleaved in random order, so that a
shared machine's slow spells fall on both sides of a pair alike; fifteen short repetitions give
a median that a few slow ones do not move.

Usage: pairs.py BENCHMARK_PROGRAM [--repetitions N] [extra benchmark arguments...]
"""

import argparse
import collections
import json
import subprocess
import sys
import tempfile

PARTNERS = {"ours8": "snprintf", "ours16": "swprintf", "ours": "snprintf"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--repetitions", type=int, default=15)
    options, extra = parser.parse_known_args()

    with tempfile.NamedTemporaryFile(suffix=".json") as results:
        subprocess.run([options.program, f"--benchmark_repetitions={options.repetitions}",
                        "--benchmark_report_aggregates_only=true",
                        "--benchmark_enable_random_interleaving=true",
                        f"--benchmark_out={results.name}", "--benchmark_out_format=json",
                        *extra], check=True)
        report = json.load(results)

    medians = {}
    per_node = {}
    for entry in report["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry["real_time"]
            if entry.get("nodes"):
                per_node[entry["run_name"]] = (entry["real_time"], entry["nodes"])

    groups = collections.defaultdict(dict)
    for name, time in medians.items():
        group, _, side = name.rpartition("/")
        groups[group][side] = time

    rows = []
    for group, sides in sorted(groups.items()):
        for ours, theirs in PARTNERS.items():
            if ours in sides and theirs in sides:
                rows.append((f"{group}/{ours}", sides[ours], theirs, sides[theirs]))
    if rows:
        width = max(len(row[0]) for row in rows)
        print(f"\nmedians of {options.repetitions} repetitions, ns")
        print(f"{'ours':<{width}} {'ns':>9}  {'against':<8} {'ns':>9} {'ratio':>7}")
        for name, ours_time, theirs, theirs_time in rows:
            print(f"{name:<{width}} {ours_time:>9.1f}  {theirs:<8} {theirs_time:>9.1f} "
                  f"{ours_time / theirs_time:>7.2f}")
    if per_node:
        width = max(len(name) for name in per_node)
        print(f"\nmedians of {options.repetitions} repetitions, ns")
        print(f"{'benchmark':<{width}} {'ns':>9} {'nodes':>6} {'ns/node':>8}")
        for name, (time, nodes) in sorted(per_node.items()):
            print(f"{name:<{width}} {time:>9.1f} {nodes:>6.0f} {time / nodes:>8.1f}")


if __name__ == "__main__":
    sys.exit(main())
