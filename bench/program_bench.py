#!/usr/bin/env python3
"""Wall time, CPU time and peak resident memory of word_relay under each link option, against
`sleep 1.8` run alternately with it in the same benchmark.

usage: program_bench.py BIN_DIR [ROUNDS]

BIN_DIR is the bench build's bin/ (launch, word_relay_static, ...). Each round runs the baseline
before each variant; a ratio is the median of variant / the baseline run just before it, so that
a load that comes and goes falls on both alike.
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

    # For each variant, pairs of (the baseline run just before it, its run).
    pairs = {variant: [] for variant in VARIANTS}
    for _ in range(rounds):
        for variant in VARIANTS:
            program = os.path.join(bin_dir, "word_relay_" + variant)
            before = measure(launch, BASELINE)
            pairs[variant].append((before, measure(launch, [program])))

    baseline = [before for variant_pairs in pairs.values() for before, _ in variant_pairs]
    print(f"{rounds} rounds, {os.cpu_count()} cores; medians; ratio: median of word_relay / the"
          " sleep run before it")
    print(f"{'':15} {'wall s':>9} {'ratio':>8} {'min s':>7} {'cpu ms':>7} {'ratio':>6}"
          f" {'rss KiB':>7} {'ratio':>6}")
    print(f"{'sleep 1.8':15} {median(baseline, 0):9.4f} {'':8} {min(r[0] for r in baseline):7.3f}"
          f" {median(baseline, 1) * 1e3:7.2f} {'':6} {median(baseline, 2):7.0f}")
    for variant, variant_pairs in pairs.items():
        runs = [run for _, run in variant_pairs]
        wall, cpu, rss = (
            statistics.median(run[i] / before[i] for before, run in variant_pairs) for i in range(3)
        )
        fastest = min(run[0] for run in runs)
        met = abs(wall - 1) <= 0.002 and fastest >= 1.8 and cpu <= 1.6 and rss <= 1
        print(f"{variant:15} {median(runs, 0):9.4f} {wall:8.5f} {fastest:7.3f}"
              f" {median(runs, 1) * 1e3:7.2f} {cpu:6.2f} {median(runs, 2):7.0f} {rss:6.2f}"
              f"  {'meets' if met else 'misses'} targets")
    print("targets: wall ratio 1 +- 0.002 and min >= 1.8 s; cpu ratio <= 1.6; rss ratio <= 1")

if __name__ == "__main__":
    main()
