#!/usr/bin/env python3
"""Times the program's start-up and a bare window's as whole processes, side by side.

Each run is one process from its start to its exit (both quit as soon as their main window has
been painted); the two alternate so that a busy moment of the machine falls on both alike.
Wall time comes from a monotonic clock around the process, peak memory from its rusage.
"""
import argparse
import glob
import os
import statistics
import subprocess
import sys
import time


def main_thread_cpu(err):
    """The probe's main-thread CPU time in ms when its window was shown and first painted."""
    for line in err.splitlines():
        fields = line.split()  # main-thread-cpu show MS paint MS
        if len(fields) == 5 and fields[0] == "main-thread-cpu":
            return float(fields[2]), float(fields[4])
    return None


def run_once(program, env, cwd, args=(), watch=None):
    """Wall time to the exit (or, with watch, to the first window the X server maps) in ms, peak
    memory in MiB, and the main thread's CPU time at show and at the first paint."""
    if watch:
        out = subprocess.run([watch, program, *args], env=env, cwd=cwd, capture_output=True)
        err = out.stderr.decode("utf-8", "replace")
        if out.returncode != 0:
            sys.exit(f"{program} ended with {out.returncode}: {err.strip()}")
        fields = out.stdout.decode().split()  # map MS exit MS peak KIB
        mapped = float(fields[1])
        if mapped < 0:
            sys.exit(f"{program} mapped no window")
        return mapped, int(fields[5]) / 1024.0, main_thread_cpu(err)
    start = time.perf_counter()
    proc = subprocess.Popen([program, *args], env=env, cwd=cwd,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    err = proc.stderr.read().decode("utf-8", "replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{program} ended with {code}: {err.strip()}")
    return wall * 1000.0, usage.ru_maxrss / 1024.0, main_thread_cpu(err)  # ms, MiB


def clean(folder, code):
    # A run leaves its lock file and a result file behind (and with a lab file, an outbox); the
    # next start must find none of them.
    for path in glob.glob(os.path.join(folder, "TEST", code + "*")):
        if not path.upper().endswith(".CFG"):
            os.remove(path)
    for path in glob.glob(os.path.join(folder, "TEST", "LABOUT", "*")):
        os.remove(path)


def measure(args, platform):
    env = dict(os.environ, QT_QPA_PLATFORM=platform, IZPIT_BENCH_CPU="1")
    # On an X server the moment that counts is the first map of the window; offscreen there is
    # none, so there the whole process to its exit after the first paint is timed.
    watch = args.map_watch if platform == "xcb" else None
    bare_t, bare_m, prog_t, prog_m, label_t, label_m = [], [], [], [], [], []
    lab_t, lab_m = [], []
    cpu = {"bare window": [], "bare window with one label": [], "program": []}
    for _ in range(args.runs):
        t, m, c = run_once(args.bare, env, args.folder, watch=watch)
        bare_t.append(t)
        bare_m.append(m)
        cpu["bare window"].append(c)
        t, m, c = run_once(args.bare, env, args.folder, ["--label"], watch=watch)
        label_t.append(t)
        label_m.append(m)
        cpu["bare window with one label"].append(c)
        clean(args.folder, args.code)
        t, m, c = run_once(args.program, env, args.folder, watch=watch)
        prog_t.append(t)
        prog_m.append(m)
        cpu["program"].append(c)
        if args.lab_folder:
            clean(args.lab_folder, args.code)
            t, m, _ = run_once(args.program, env, args.lab_folder, watch=watch)
            lab_t.append(t)
            lab_m.append(m)
    clean(args.folder, args.code)
    if args.lab_folder:
        clean(args.lab_folder, args.code)
    med = statistics.median
    ratio = med(prog_t) / med(bare_t)
    what = "to the first map" if watch else "start to exit"
    print(f"{platform} ({what}): program {med(prog_t):.1f} ms {med(prog_m):.1f} MiB, "
          f"bare window {med(bare_t):.1f} ms {med(bare_m):.1f} MiB "
          f"(median of {args.runs}; program min {min(prog_t):.1f} max {max(prog_t):.1f} ms, "
          f"bare window min {min(bare_t):.1f} max {max(bare_t):.1f} ms); "
          f"bare window with one label {med(label_t):.1f} ms {med(label_m):.1f} MiB")
    # One line of text already costs the bare window the font set-up: the program against both.
    print(f"{platform} ({what}): ratio {ratio:.2f} over the bare window, "
          f"{med(label_t) / med(bare_t):.2f} for the bare window with one label, "
          f"{med(prog_t) / med(label_t):.2f} program over the window with one label; "
          f"{med(prog_m) - med(bare_m):+.1f} MiB and {med(label_m) - med(bare_m):+.1f} MiB "
          f"over the bare window")
    if all(c is not None for runs in cpu.values() for c in runs):
        print(f"{platform}: main-thread CPU from the start (median ms) when the window is shown / its first paint begins: " +
              ", ".join(f"{name} {med(c[0] for c in runs):.1f} / {med(c[1] for c in runs):.1f}"
                        for name, runs in cpu.items()))
    if lab_t:
        print(f"{platform} ({what}): program with a lab file {med(lab_t):.1f} ms "
              f"{med(lab_m):.1f} MiB (min {min(lab_t):.1f} max {max(lab_t):.1f} ms): "
              f"{med(lab_t) - med(prog_t):+.1f} ms, {med(lab_m) - med(prog_m):+.1f} MiB "
              f"against the program without one")
    return ratio, med(prog_m), med(bare_m)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--program", required=True)
    p.add_argument("--bare", required=True)
    p.add_argument("--folder", required=True, help="the folder holding TEST/ with the configuration")
    p.add_argument("--lab-folder",
                   help="a folder like --folder whose TEST holds a lab file: timed beside it")
    p.add_argument("--code", default="MNOZH")
    p.add_argument("--runs", type=int, default=20)
    p.add_argument("--platform", action="append", required=True)
    p.add_argument("--map-watch", help="bench/map_watch, for the time to the first map on X")
    args = p.parse_args()
    for platform in args.platform:
        ratio, prog, bare = measure(args, platform)
    # The last line, for scripts: the last platform measured.
    print(f"ratio {ratio:.2f} peak {prog:.1f} MiB bare {bare:.1f} MiB")


if __name__ == "__main__":
    main()
