#!/usr/bin/env python3
"""Runs one benchmark of bench_frame in two builds at the same time, round after round (by hand; not part of any test).

This machine is shared, and the load of others changes a build's CPU a frame by a tenth or more between runs a
minute apart; run side by side, the two builds meet the same load, and a difference of a few per cent shows (two
runs of one build agree within about 1 %). Each build is a build folder as tools/build.sh leaves it (bench/bench_frame,
bin, Resources); each run reads its own build's resources (ORRIVANE_GAME_BIN). For each round it prints both builds'
wall and CPU time a frame and the second's CPU over the first's, then the medians.

    python3 tools/side_by_side.py --rounds 5 --filter 'BM_FixedScenePostEffects/preset:-1/' /work/wt/base/build build
"""

import argparse
import os
import re
import statistics
import subprocess
import sys

ROW = re.compile(r"^(BM_\S+)\s+([\d.]+) ms\s+([\d.]+) ms")


def start(build, pattern):
    env = dict(os.environ, ORRIVANE_GAME_BIN=os.path.join(os.path.abspath(build), "bin"))
    command = [os.path.join(build, "bench", "bench_frame"), "--benchmark_filter=" + pattern]
    return subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)


def rows(process):
    output, _ = process.communicate()
    found = {}
    for line in output.splitlines():
        match = ROW.match(line)
        if match:
            found[match.group(1)] = (float(match.group(2)), float(match.group(3)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default="BM_FixedScenePostEffects/preset:-1/")
    parser.add_argument("first")
    parser.add_argument("second")
    options = parser.parse_args()
    for build in (options.first, options.second):
        if not os.access(os.path.join(build, "bench", "bench_frame"), os.X_OK):
            sys.exit(f"{build}: no bench/bench_frame")
    ratios = {}
    for round_number in range(1, options.rounds + 1):
        load = os.getloadavg()[0]
        first = start(options.first, options.filter)
        second = start(options.second, options.filter)
        a, b = rows(first), rows(second)
        for name in sorted(set(a) & set(b)):
            ratio = b[name][1] / a[name][1]
            ratios.setdefault(name, []).append((a[name][1], b[name][1], ratio))
            print(f"round {round_number} load {load:.1f} {name}: {a[name][0]:.1f} ms {a[name][1]:.0f} ms CPU | "
                  f"{b[name][0]:.1f} ms {b[name][1]:.0f} ms CPU | second/first {ratio:.3f}", flush=True)
    for name, runs in ratios.items():
        print(f"{name}: CPU a frame, median {statistics.median(r[0] for r in runs):.0f} ms against "
              f"{statistics.median(r[1] for r in runs):.0f} ms; second/first median "
              f"{statistics.median(r[2] for r in runs):.3f} (range {min(r[2] for r in runs):.3f}-"
              f"{max(r[2] for r in runs):.3f})")


if __name__ == "__main__":
    main()
