#!/usr/bin/env python3
"""Wall-clock of two builds of flic_bench, run in turn on the same cores, so that a change is
timed against its baseline under the same load: a shared machine moves single runs by tens
of percent, alternating rounds and taking the median of their medians much less.

    python3 bench/ab_timing.py BEFORE_BUILD AFTER_BUILD [--rounds N] [--cores 8]
                               [--filter REGEX]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def run(build, filter_, cores, min_time):
    command = [
        "taskset", "-c", cores, os.path.join(build, "bench", "flic_bench"),
        "--benchmark_filter=" + filter_, "--benchmark_repetitions=5",
        "--benchmark_report_aggregates_only=true", "--benchmark_format=json",
        f"--benchmark_min_time={min_time}",
    ]
    report = json.loads(subprocess.run(command, check=True, capture_output=True, text=True).stdout)
    times = {}
    for case in report["benchmarks"]:
        if case.get("aggregate_name") != "median":
            continue
        if case.get("error_occurred"):
            sys.exit(f"{build}: {case['run_name']}: {case.get('error_message')}")
        us = case["real_time"] * {"ns": 1e-3, "us": 1, "ms": 1e3}[case["time_unit"]]
        # Against FFmpeg, the module's time per frame over FFmpeg's, timed in the same run.
        times[case["run_name"].split("/min_time")[0]] = (us, case.get("module_per_ffmpeg"))
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--cores", default="8")
    parser.add_argument("--filter", default="RealFile|VersusFfmpeg")
    parser.add_argument("--min-time", type=float, default=0.2, help="seconds a repetition runs at least")
    args = parser.parse_args()
    rounds = {args.before: [], args.after: []}
    for _ in range(args.rounds):
        for build in rounds:
            rounds[build].append(run(build, args.filter, args.cores, args.min_time))
    def median(build, name, field):
        values = [r[name][field] for r in rounds[build] if name in r and r[name][field] is not None]
        return statistics.median(values) if values else None

    print(f"{'case':44} {'before us':>10} {'after us':>10} {'after/before':>12} {'FFmpeg x, before':>17} {'after':>6}")
    for name in rounds[args.before][0]:
        before, after = median(args.before, name, 0), median(args.after, name, 0)
        line = f"{name:44} {before:10.3f} {after:10.3f} {after / before:12.3f}"
        peer_before, peer_after = median(args.before, name, 1), median(args.after, name, 1)
        if peer_before and peer_after:
            line += f" {1 / peer_before:17.2f} {1 / peer_after:6.2f}"
        print(line)


if __name__ == "__main__":
    main()
