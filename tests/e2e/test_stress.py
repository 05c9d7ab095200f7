"""Stress cases of the word relay: many runs while every CPU is kept busy by other processes, some
of them pinned to one CPU, and some interrupted at random moments.

Counts: WORD_RELAY_STRESS_RUNS runs under load (default 32, what CI runs), as many on one CPU, and
a quarter as many interrupted. The full count takes about a minute a case:
    WORD_RELAY_STRESS_RUNS=200 ctest --preset linux -L stress
The interrupts fall at moments drawn from a seeded generator whose seed each run of the case
prints; WORD_RELAY_STRESS_SEED=<seed> draws the same moments again.

Command line as in test_word_relay.py.
"""

import math
import os
import random
import signal
import statistics
from concurrent.futures import ThreadPoolExecutor

import harness
from harness import program_command
from relay_output import is_whole_line_prefix
from test_word_relay import INTERRUPTED_STATUS, LINUX, RunChecks, add_cases, main

DEFAULT_RUNS = 32
# Each run mostly sleeps, so many fit at once even on a loaded machine.
RUNS_AT_ONCE = 8
# Interrupts fall up to this many seconds after the first line: well before the end, which comes
# 1.8 s after it at the earliest, even when the reader is late.
LATEST_INTERRUPT = 1.5


def run_count() -> int:
    return int(os.environ.get("WORD_RELAY_STRESS_RUNS", DEFAULT_RUNS))


def spread(values: list[float], unit: str, scale: float = 1.0) -> str:
    low, middle, high = (v * scale for v in (min(values), statistics.median(values), max(values)))
    return f"{low:.3f} to {high:.3f} {unit} (median {middle:.3f})"


class StressTest(RunChecks):
    def run_under_load(self, plans: list[dict]) -> tuple[list[harness.Result], int]:
        """Runs the program once for each dict of harness.run's arguments, RUNS_AT_ONCE at a time,
        with every CPU busy; returns the results and the number of busy loops."""
        longest = math.ceil(len(plans) / RUNS_AT_ONCE) * (harness.HANG_SECONDS + 5)
        with harness.cpu_load(seconds=longest) as loops:
            # The pool waits for its runs before the load ends.
            with ThreadPoolExecutor(RUNS_AT_ONCE) as pool:
                runs = [pool.submit(harness.run, program_command(), **plan) for plan in plans]
                results = [run.result() for run in runs]
        return results, loops

    def check_runs_under_load(self, pinned: bool) -> None:
        cpu = min(os.sched_getaffinity(0)) if pinned else None
        results, loops = self.run_under_load([{"pin_cpu": cpu}] * run_count())
        gaps = []
        for i, result in enumerate(results):
            with self.subTest(run=i):
                gaps += self.assert_correct_run(result)
        self.note(
            f"{len(results)} runs beside {loops} busy loops; "
            f"wall {spread([r.wall for r in results], 's')}; "
            f"take spacing {spread(gaps, 'ms', 1e-6)}"
        )

    def check_interrupts_under_load(self) -> None:
        seed = int(os.environ.get("WORD_RELAY_STRESS_SEED", random.randrange(2**32)))
        self.note(f"WORD_RELAY_STRESS_SEED={seed}")
        moments = random.Random(seed)
        cpu = min(os.sched_getaffinity(0))
        # Every other run on one CPU, where the two threads take turns.
        plans = [
            {
                "send": harness.Signal(
                    signal.SIGINT, after_lines=1, delay=moments.uniform(0, LATEST_INTERRUPT)
                ),
                "pin_cpu": cpu if i % 2 else None,
            }
            for i in range(max(1, run_count() // 4))
        ]
        results, loops = self.run_under_load(plans)
        for i, (plan, result) in enumerate(zip(plans, results)):
            with self.subTest(run=i, delay=plan["send"].delay, pin_cpu=plan["pin_cpu"]):
                self.assertFalse(result.hung, f"still running after {harness.HANG_SECONDS} s")
                self.assertIsNotNone(result.signal_sent_ns, "the program ended before the signal")
                self.assert_no_stderr(result)
                self.assertEqual(result.status, INTERRUPTED_STATUS)
                self.assertTrue(is_whole_line_prefix(result.output), result.output)
                self.assert_take_spacing(result)
        exits = [r.exit_after_signal for r in results if r.signal_at is not None]
        lines = [r.output.count(b"\n") for r in results]
        self.note(
            f"{len(results)} runs beside {loops} busy loops, interrupted after "
            f"{min(lines)} to {max(lines)} lines; signal to exit {spread(exits, 'ms', 1e3)}"
        )


CASES = {
    "runs_under_load": ({LINUX}, StressTest.check_runs_under_load, {"pinned": False}),
    "runs_under_load_on_one_cpu": ({LINUX}, StressTest.check_runs_under_load, {"pinned": True}),
    "sigint_under_load": ({LINUX}, StressTest.check_interrupts_under_load, {}),
}

add_cases(StressTest, CASES)

if __name__ == "__main__":
    main(CASES)
