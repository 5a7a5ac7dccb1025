#!/usr/bin/env python3
"""Times `izpit-results summary` on folders of result files against reading the same files, and
measures the memory of summary and of the window on them.

The yardstick is `cat` of every file of the folder (found by `find`, handed over by `xargs`), the
least any reader pays: listing the folders, opening and reading each file. Both run as whole
processes with their output thrown away, alternately, with the files in the page cache (a run of
each before the timing warms it); medians of the runs, and the spread of the ratios of the pairs.

Memory is the peak resident size of the process, above the same process on an empty folder:
summary from its rusage; the window (--window: izpit-results' own main with a probe that ends it
once the folder is read and painted, on the offscreen platform) from the VmHWM it prints.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time


def timed(command, env=None):
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode("utf-8", "replace")
    proc.stderr.close()
    # summary says 1 when a file cannot be read; the year has none, an empty folder neither.
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {err.strip()}")
    return wall * 1000.0, usage.ru_maxrss / 1024.0, err  # ms, MiB (the largest process), stderr


def count_files(folder):
    return sum(len(files) for _, _, files in os.walk(folder))


def window_peak(probe, folder, env):
    """The window's peak in MiB and its time to read and paint the folder in ms."""
    t, _, err = timed([probe, folder], env)
    m = re.search(r"VmHWM:\s*(\d+) kB", err)
    if not m:
        sys.exit(f"{probe} told no memory: {err.strip()}")
    return int(m.group(1)) / 1024.0, t


def spread(values):
    return f"{min(values):.2f}-{max(values):.2f}"


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--results", required=True, help="the izpit-results program")
    p.add_argument("--window", help="izpit-results with the probe that reports its window's memory")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("folders", nargs="+")
    args = p.parse_args()
    cat = ["sh", "-c", 'find "$0" -type f -print0 | xargs -0 cat > /dev/null']
    med = statistics.median
    with tempfile.TemporaryDirectory() as scratch:
        empty = os.path.join(scratch, "empty")
        os.mkdir(empty)
        # The window keeps its layout in a folder of its own, the same for every run.
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen",
                   XDG_CONFIG_HOME=os.path.join(scratch, "config"))
        base_summary = med([timed([args.results, "summary", empty])[1] for _ in range(3)])
        base_window = None
        if args.window:
            base_window = med([window_peak(args.window, empty, env)[0] for _ in range(3)])
            print(f"empty folder: summary {base_summary:.1f} MiB, window {base_window:.1f} MiB",
                  flush=True)
        rows = []
        for folder in args.folders:
            files = count_files(folder)
            summary = [args.results, "summary", folder]
            timed(cat + [folder])
            timed(summary)
            cat_t, sum_t, sum_m, ratios, win_m, win_t = [], [], [], [], [], []
            for _ in range(args.runs):
                c = timed(cat + [folder])[0]
                t, m, _ = timed(summary)
                cat_t.append(c)
                sum_t.append(t)
                sum_m.append(m)
                ratios.append(t / c)
                if args.window:
                    wm, wt = window_peak(args.window, folder, env)
                    win_m.append(wm)
                    win_t.append(wt)
            rows.append((files, med(cat_t), med(sum_t), med(sum_m) - base_summary,
                         med(win_m) - base_window if win_m else None, med(sum_t) / med(cat_t)))
            c, s, m, w, r = rows[-1][1:]
            line = (f"{files:6d} files: summary {s:7.0f} ms ({1000 * s / files:5.1f} µs a file, "
                    f"+{m:.1f} MiB, {spread([x - base_summary for x in sum_m])}), "
                    f"cat {c:7.0f} ms ({1000 * c / files:5.1f} µs a file), "
                    f"ratio {r:.2f} ({spread(ratios)})")
            if w is not None:
                line += (f", window +{w:.1f} MiB ({spread([x - base_window for x in win_m])}) "
                         f"in {med(win_t):.0f} ms")
            print(line, flush=True)
    # Growth: time a file on the largest folder over time a file on the smallest.
    small, large = rows[0], rows[-1]
    growth = (large[2] / large[0]) / (small[2] / small[0])
    worst = max(r[5] for r in rows)
    memory = max(r[3] for r in rows)
    last = f"ratio {worst:.2f} growth {growth:.2f} memory {memory:.1f}"
    if args.window:
        last += f" window {max(r[4] for r in rows):.1f}"
    print(last)


if __name__ == "__main__":
    main()
