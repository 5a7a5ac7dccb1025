#!/usr/bin/env python3
"""Times `izpit-results summary` on folders of result files against reading the same files.

The yardstick is `cat` of every file of the folder (found by `find`, handed over by `xargs`), the
least any reader pays: listing the folders, opening and reading each file. Both run as whole
processes with their output thrown away, alternately, with the files in the page cache (a run of
each before the timing warms it); medians of the runs.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def timed(command, **kw):
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode("utf-8", "replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {err.strip()}")
    return wall * 1000.0, usage.ru_maxrss / 1024.0  # ms, MiB (the largest process)


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--results", required=True, help="the izpit-results program")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("folders", nargs="+")
    args = p.parse_args()
    cat = ["sh", "-c", 'find "$0" -type f -print0 | xargs -0 cat > /dev/null']
    rows = []
    for folder in args.folders:
        files = count_files(folder)
        summary = [args.results, "summary", folder]
        timed(cat + [folder])
        timed(summary)
        cat_t, sum_t, sum_m = [], [], []
        for _ in range(args.runs):
            cat_t.append(timed(cat + [folder])[0])
            t, m = timed(summary)
            sum_t.append(t)
            sum_m.append(m)
        med = statistics.median
        rows.append((files, med(cat_t), med(sum_t), med(sum_m)))
        c, s, m = rows[-1][1:]
        print(f"{files:6d} files: summary {s:7.0f} ms ({1000 * s / files:5.1f} µs a file, "
              f"{m:.0f} MiB), cat {c:7.0f} ms ({1000 * c / files:5.1f} µs a file), "
              f"ratio {s / c:.2f}", flush=True)
    # Growth: time a file on the largest folder over time a file on the smallest.
    small, large = rows[0], rows[-1]
    growth = (large[2] / large[0]) / (small[2] / small[0])
    worst = max(s / c for _, c, s, _ in rows)
    print(f"ratio {worst:.2f} growth {growth:.2f}")


if __name__ == "__main__":
    main()
