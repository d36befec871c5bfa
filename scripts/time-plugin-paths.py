#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Time of every plug-in path over the engine's block path, in alternating
rounds pinned to the given cores (bench/plugin_bench and bench/clap_bench:
the demo voice, "Snappy C Major", 44.1 kHz, 512-sample blocks; each
benchmark runs the engine and the path in turn and reports the path's cost
over the engine's as overhead_percent):

    scripts/time-plugin-paths.py [--build DIR] [--cores 2] [--rounds 5]
                                 [--against DIR]

--against DIR times the modules in DIR (Zindra.so, ZindraLv2.so,
Zindra.clap, as another build made them) in the same rounds, alternating
with this build's, through the same benchmark programs. Prints the median
and the range of each path's overhead_percent over the rounds.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (program, the start of the benchmark's name, what it is)
PATHS = [
    ("plugin_bench", "pluginOverhead/0/", "VST processReplacing"),
    ("plugin_bench", "pluginOverhead/1/", "VST processDoubleReplacing"),
    ("plugin_bench", "lv2Overhead/2/", 'LV2 "Zindra"'),
    ("plugin_bench", "lv2Overhead/1/", 'LV2 "Zindra Mono"'),
    ("clap_bench", "clapOverhead/", "CLAP"),
    ("clap_bench", "clapEventOverhead/", "CLAP, events mid-block"),
]
FILTERS = {"plugin_bench": "pluginOverhead|lv2Overhead", "clap_bench": "Overhead"}


def run(build, program, cores, modules):
    env = dict(os.environ)
    if modules:
        env["ZINDRA_VST_MODULE"] = os.path.join(modules, "Zindra.so")
        env["ZINDRA_LV2_MODULE"] = os.path.join(modules, "ZindraLv2.so")
        env["ZINDRA_CLAP_MODULE"] = os.path.join(modules, "Zindra.clap")
    out = subprocess.run(
        ["taskset", "-c", cores, os.path.join(build, "bench", program),
         "--benchmark_filter=" + FILTERS[program], "--benchmark_format=json"],
        env=env, check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["overhead_percent"] for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--cores", default="2")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--against", help="a folder of other modules to alternate with")
    args = parser.parse_args()
    sides = [("this build", None)]
    if args.against:
        sides.insert(0, ("against", args.against))
    figures = {side: {name: [] for _, name, _ in PATHS} for side, _ in sides}
    for round_ in range(args.rounds):
        for side, modules in sides:
            for program in FILTERS:
                for name, value in run(args.build, program, args.cores, modules).items():
                    for prefix in figures[side]:
                        if name.startswith(prefix):
                            figures[side][prefix].append(value)
        print(f"round {round_ + 1} of {args.rounds}", file=sys.stderr)
    for side, _ in sides:
        print(f"{side}: overhead over the engine's block path, % (median, range)")
        for _, name, what in PATHS:
            values = figures[side][name]
            print(f"  {what:28} {statistics.median(values):6.2f}  "
                  f"({min(values):.2f} ... {max(values):.2f})")


if __name__ == "__main__":
    main()
