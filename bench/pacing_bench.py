#!/usr/bin/env python3
"""Pacing of word_relay's nine hand-overs, seen from outside: each take line must come at least
100 ms after the one before; how late it comes on top of that is the figure. Measured idle, with
every core busy in other processes, and with the program on one CPU.

usage: pacing_bench.py PROGRAM [RUNS]

The writes are timestamped by the kernel through the end-to-end harness's run function. The
baseline, in the same condition: how far 100 ms sleeps of another process overrun.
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
BUSY_LOOP = """import sys, time
end = time.monotonic() + float(sys.argv[1])
while time.monotonic() < end:
    pass"""
# The baseline: how late the system wakes another process from a 100 ms sleep.
SLEEPER = """import sys, time
for _ in range(int(sys.argv[1])):
    start = time.monotonic_ns()
    time.sleep(0.1)
    print(time.monotonic_ns() - start - 100_000_000)"""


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


def sleep_overshoots(count, pin_cpu=None):
    """Nanoseconds by which each of count 100 ms sleeps of another process overran."""
    pin = ["taskset", "-c", str(pin_cpu)] if pin_cpu is not None else []
    output = subprocess.run(pin + [sys.executable, "-c", SLEEPER, str(count)], capture_output=True,
                            check=True, text=True).stdout
    return [int(line) for line in output.split()]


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

    def measure(pin_cpu=None):
        return take_gaps(program, runs, pin_cpu), sleep_overshoots(runs * 8, pin_cpu)

    conditions = {
        "idle": measure,
        f"full load ({os.cpu_count()} busy)": lambda: under_full_load(measure),
        "one CPU": lambda: measure(pin_cpu=0),
    }
    print(f"{runs} runs each, {runs * 8} gaps between take lines; {os.cpu_count()} cores")
    print("late: a gap less 100 ms; ratio: late / the overrun of a 100 ms sleep in another process")
    print(f"{'':20} {'shortest ms':>11} {'late median':>11} {'ratio':>6} {'late worst':>10}"
          f" {'ratio':>6}")
    for name, run in conditions.items():
        gaps, overshoots = run()
        late = [gap - PAUSE_NS for gap in gaps]
        typical, worst = statistics.median(late), max(late)
        print(
            f"{name:20} {min(gaps) / 1e6:11.3f} {typical / 1e6:8.3f} ms"
            f" {typical / statistics.median(overshoots):6.2f} {worst / 1e6:7.3f} ms"
            f" {worst / max(overshoots):6.2f}  {'ok' if min(gaps) >= PAUSE_NS else 'UNDER 100 ms'}"
        )

if __name__ == "__main__":
    main()
