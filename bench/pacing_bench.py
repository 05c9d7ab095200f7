#!/usr/bin/env python3
"""Pacing of word_relay's nine hand-overs, seen from outside: each take line must come at least
100 ms after the one before; how late it comes on top of that is the figure. Measured idle, with
every core busy in other processes, and with the program on one CPU.

usage: pacing_bench.py PROGRAM [RUNS]

The writes are timestamped by the kernel through the end-to-end harness's run function.
"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
import relay_output  # noqa: E402

PAUSE_NS = 100_000_000
# Each busy loop ends by itself after this long, should the benchmark die before killing it.
BUSY_SECONDS_LIMIT = 600
BUSY_LOOP = "import sys, time\nend = time.monotonic() + float(sys.argv[1])\nwhile time.monotonic() < end: pass"


def take_gaps(program, runs, pin_cpu=None):
    """Nanoseconds from each take line to the next, over all runs."""
    gaps = []
    for _ in range(runs):
        result = harness.run([program], pin_cpu=pin_cpu)
        if result.status != 0 or result.hung or not relay_output.is_correct(result.output):
            sys.exit(f"run failed: status {result.status}, hung {result.hung}, {result.output!r}")
        takes = [r.stamp_ns for r in result.records if r.data.startswith(b"take ")]
        if len(takes) != 9:
            sys.exit(f"expected 9 take lines, each a write of its own: {result.records!r}")
        gaps += [later - earlier for earlier, later in zip(takes, takes[1:])]
    return gaps


def under_full_load(measure):
    """Runs measure() with one busy loop per core in other processes, killed after."""
    busy = [
        subprocess.Popen([sys.executable, "-c", BUSY_LOOP, str(BUSY_SECONDS_LIMIT)])
        for _ in range(os.cpu_count())
    ]
    try:
        time.sleep(0.5)  # until every loop spins
        return measure()
    finally:
        for process in busy:
            process.kill()
            process.wait()


def main():
    program = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    conditions = {
        "idle": lambda: take_gaps(program, runs),
        f"full load ({os.cpu_count()} busy)": lambda: under_full_load(
            lambda: take_gaps(program, runs)
        ),
        "one CPU": lambda: take_gaps(program, runs, pin_cpu=0),
    }
    print(f"{runs} runs each, {runs * 8} gaps between take lines; {os.cpu_count()} cores")
    print(f"{'':22} {'shortest ms':>11} {'late median ms':>14} {'late worst ms':>13}")
    for name, measure in conditions.items():
        gaps = measure()
        late = [gap - PAUSE_NS for gap in gaps]
        print(
            f"{name:22} {min(gaps) / 1e6:11.3f} {statistics.median(late) / 1e6:14.3f}"
            f" {max(late) / 1e6:13.3f}  {'ok' if min(gaps) >= PAUSE_NS else 'UNDER 100 ms'}"
        )


if __name__ == "__main__":
    main()
