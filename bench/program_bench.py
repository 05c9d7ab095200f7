#!/usr/bin/env python3
"""Wall time, CPU time and peak resident memory of word_relay under each link option, against
`sleep 1.8` run alternately with it in the same benchmark.

usage: program_bench.py BIN_DIR [ROUNDS]

BIN_DIR is the bench build's bin/ (launch, word_relay_static, ...). Each round runs the baseline
before each variant. Figures are medians; the ratios are variant / baseline.
"""

import ctypes
import os
import shutil
import statistics
import sys
import time

VARIANTS = ["static", "static_runtime", "dynamic"]
# By full path, as the variants are, so that no search of PATH counts against it.
BASELINE = [shutil.which("sleep"), "1.8"]
PR_SET_CHILD_SUBREAPER = 36


def measure(launch, argv):
    """Runs argv once; returns (wall seconds, user+sys seconds, peak resident KiB)."""
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.monotonic()
        starter = os.posix_spawn(
            launch, [launch, *argv], os.environ, file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)]
        )
        _, status = os.waitpid(starter, 0)
        if status != 0:
            sys.exit(f"cannot start {argv}")
        # The command, orphaned by launch, is ours to reap as the subreaper.
        _, status, usage = os.wait4(-1, 0)
        wall = time.monotonic() - start
    finally:
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{argv} failed: status {status}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss


def median(runs, index):
    return statistics.median(run[index] for run in runs)


def main():
    bin_dir = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit("cannot become a subreaper")
    launch = os.path.join(bin_dir, "launch")

    baseline, runs = [], {variant: [] for variant in VARIANTS}
    for _ in range(rounds):
        for variant in VARIANTS:
            baseline.append(measure(launch, BASELINE))
            runs[variant].append(measure(launch, [os.path.join(bin_dir, "word_relay_" + variant)]))

    wall, cpu, rss = (median(baseline, i) for i in range(3))
    print(f"{rounds} rounds, {os.cpu_count()} cores; medians; ratio = word_relay / baseline")
    print(f"{'':15} {'wall s':>9} {'ratio':>8} {'min s':>7} {'cpu ms':>7} {'ratio':>6}"
          f" {'rss KiB':>7} {'ratio':>6}")
    print(f"{'sleep 1.8':15} {wall:9.4f} {'':8} {min(r[0] for r in baseline):7.3f}"
          f" {cpu * 1e3:7.2f} {'':6} {rss:7.0f}")
    for variant, variant_runs in runs.items():
        w, c, r = (median(variant_runs, i) for i in range(3))
        fastest = min(run[0] for run in variant_runs)
        met = abs(w / wall - 1) <= 0.002 and fastest >= 1.8 and c / cpu <= 1.6 and r <= rss
        print(f"{variant:15} {w:9.4f} {w / wall:8.5f} {fastest:7.3f} {c * 1e3:7.2f}"
              f" {c / cpu:6.2f} {r:7.0f} {r / rss:6.2f}  {'meets' if met else 'misses'} targets")
    print("targets: wall ratio within 1 +- 0.002 and min >= 1.8 s; cpu ratio <= 1.6; rss ratio <= 1")


if __name__ == "__main__":
    main()
