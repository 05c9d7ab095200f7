"""End-to-end cases of the word relay, run on the program named by the variables that the test
registration sets (see harness.program_command).

Each case is a test method made from the table CASES, whose tags say where it applies:
    python3 test_word_relay.py --list TARGET [--exclude TAG...]
prints the cases for a target, less those with any of the tags given, and
    python3 test_word_relay.py RelayTest.test_<case>
runs one. The other files of cases (test_stress.py, test_output_faults.py) have the same command
line and share the checks of a run, RunChecks.
"""

import argparse
import os
import resource
import signal
import sys
import unittest
from concurrent.futures import ThreadPoolExecutor

import harness
from harness import program_command
from relay_output import CLOSING_LINE, WORDS, is_correct, is_whole_line_prefix, send_line, take_line

# Bounds that the program guarantees.
RUN_SECONDS = 1.8  # it never ends sooner
OUTPUT_BYTES = 234
OUTPUT_WRITES = 19
TAKE_SPACING_NS = 100_000_000  # the consumer's pause after each take, on the monotonic clock
# Kernel stamps are on the realtime clock, which NTP may slew against the monotonic one by about
# 500 ppm at most: 50 us over 100 ms. Twice that, and nothing else, is forgiven.
SLEW_NS = 100_000

TAKE_LINES = {take_line(word) for word in WORDS}
LINES = TAKE_LINES | {send_line(word) for word in WORDS} | {CLOSING_LINE}

RUNS_AT_ONCE = 4
INTERRUPTED_STATUS = 2
FATAL_STATUS = 2

# When a signal is sent: after the arrival of which line, and how many seconds later. Set by the
# output, not the clock, so that a slow start (a launcher, a loaded machine) does not move it.
MOMENTS = {
    "early": (1, 0.0),
    # 50 ms into the consumer's pause after take "fox" (line 8 or 9), while the producer waits in
    # its send of "jumps".
    "mid": (9, 0.05),
    # Half way through the last second, after the closing line (line 19).
    "final": (19, 0.5),
}
# Early, a thread may be writing when the signal lands, and the one that does not take it can still
# write in the microseconds before the exit, which no program can prevent. Later, both threads
# wait, so nothing may be written once the signal has been sent: at the final moment always, mid-run
# if the signal went out no later than this after it fell due, well before the next hand-over.
QUIET_MOMENTS = {"mid": 0.025, "final": None}


def capture() -> str:
    """How to read standard output where a case may choose: records, unless the target has no
    sockets for standard output (WORD_RELAY_CAPTURE=pipe)."""
    return os.environ.get("WORD_RELAY_CAPTURE", "records")


class RunChecks(unittest.TestCase):
    """What a run must show, for every suite of end-to-end cases."""

    def note(self, text: str) -> None:
        print(f"{self.id().rsplit('.', 1)[-1]}: {text}", file=sys.stderr)

    def assert_no_stderr(self, result: harness.Result) -> None:
        # Where a sanitizer reports, too: show it whole.
        self.assertEqual(result.stderr, b"", result.stderr.decode(errors="replace"))

    def assert_ran_to_the_end(self, result: harness.Result) -> None:
        self.assertFalse(result.hung, f"still running after {harness.HANG_SECONDS} s")
        self.assert_no_stderr(result)
        self.assertEqual(result.status, 0)
        self.assertGreaterEqual(result.wall, RUN_SECONDS)

    def assert_take_spacing(self, result: harness.Result) -> list[int]:
        """Checks the consumer's pace by the kernel's stamps of the take lines that got through;
        returns the gaps between them, in nanoseconds."""
        takes = [r.stamp_ns for r in result.records if r.data in TAKE_LINES]
        gaps = [later - earlier for earlier, later in zip(takes, takes[1:])]
        if gaps:
            self.assertGreaterEqual(min(gaps), TAKE_SPACING_NS - SLEW_NS, gaps)
        return gaps

    def assert_correct_run(self, result: harness.Result) -> list[int]:
        """Checks a run to the end with standard output as records; returns its take gaps."""
        self.assert_ran_to_the_end(result)
        self.assertTrue(is_correct(result.output), result.output)
        self.assertEqual(len(result.output), OUTPUT_BYTES)
        self.assertEqual(len(result.records), OUTPUT_WRITES)
        for record in result.records:
            self.assertIn(record.data, LINES)  # one whole line
        return self.assert_take_spacing(result)


class RelayTest(RunChecks):
    def check_normal_runs(self, pinned: bool) -> None:
        cpu = min(os.sched_getaffinity(0)) if pinned else None
        with ThreadPoolExecutor(RUNS_AT_ONCE) as pool:
            command = program_command()
            runs = [pool.submit(harness.run, command, pin_cpu=cpu) for _ in range(RUNS_AT_ONCE)]
            results = [run.result() for run in runs]
        gaps = []
        for i, result in enumerate(results):
            with self.subTest(run=i):
                gaps += self.assert_correct_run(result)
        walls = [result.wall for result in results]
        self.note(
            f"take spacing {min(gaps) / 1e6:.3f} to {max(gaps) / 1e6:.3f} ms, "
            f"wall {min(walls):.3f} to {max(walls):.3f} s"
        )

    def check_output_kind(self, kind: str) -> None:
        result = harness.run(program_command(), kind)
        self.assert_ran_to_the_end(result)
        if kind in ("file", "pipe"):
            self.assertTrue(is_correct(result.output), result.output)
            self.assertEqual(len(result.output), OUTPUT_BYTES)

    def check_signal(self, number: signal.Signals, moment: str) -> None:
        plan = harness.Signal(number, *MOMENTS[moment])
        result = harness.run(program_command(), capture(), send=plan)
        self.assertFalse(result.hung)
        self.assertIsNotNone(result.signal_sent_ns, "the program ended before the signal was due")
        self.assert_no_stderr(result)
        # An exit, not death by the signal; 0 would be a run to the end that ignored it.
        self.assertEqual(result.status, INTERRUPTED_STATUS)
        late = [r for r in result.records if r.stamp_ns > result.signal_sent_ns]
        sent_late = (result.signal_sent_ns - result.signal_due_ns) / 1e9
        if moment in QUIET_MOMENTS:
            slack = QUIET_MOMENTS[moment]
            if slack is None or sent_late <= slack:
                self.assertEqual(late, [])
            else:
                self.note(f"sent {sent_late * 1e3:.1f} ms late: not in a quiet moment, not checked")
        self.assertTrue(is_whole_line_prefix(result.output), result.output)
        if moment == "final":
            self.assertTrue(is_correct(result.output), result.output)
        lines = result.output.count(b"\n")
        lags = ", ".join(f"{(r.stamp_ns - result.signal_sent_ns) / 1e3:.0f} us" for r in late)
        self.note(
            f"sent {result.signal_at:.3f} s after the start, after {lines} lines; "
            f"exit {result.exit_after_signal * 1e3:.2f} ms later; {len(late)} written after it"
            + (f" ({lags} after)" if late else "")
        )

    def check_fatal_error(self) -> None:
        # glibc gives a new thread a stack as large as RLIMIT_STACK: with the address space smaller
        # than that, the consumer's thread cannot be made.
        limits = {resource.RLIMIT_STACK: 1 << 30, resource.RLIMIT_AS: 64 << 20}
        result = harness.run(program_command(), limits=limits)
        self.assertFalse(result.hung)
        self.assertRegex(result.stderr, rb"\Aword_relay: [^\n]*\n\Z")
        self.assertEqual(result.status, FATAL_STATUS)
        self.assertEqual(result.output, b"")
        self.note(f"stderr {result.stderr!r}")


# Tags: the targets where a case applies, and what else it needs.
LINUX, WINDOWS = "linux", "windows"
# The statically linked program: a sanitizer's runtime could not start inside the limits.
STATIC = "static"

OUTPUT_KIND_TAGS = {
    "file": {LINUX, WINDOWS},
    "pipe": {LINUX, WINDOWS},
    "closed": {LINUX, WINDOWS},
    "full": {LINUX},
    "gone": {LINUX, WINDOWS},
}
# An interrupt just as the consumer's thread starts. ThreadSanitizer's runtime now and then loses
# it (the run ends with 0 about 1 in 30 times here; never in 60 runs of the plain build or 30
# of AddressSanitizer's), so its build leaves these out.
STARTING = "starting"

SIGNAL_TAGS = {
    (signal.SIGINT, "early"): {LINUX, STARTING},
    (signal.SIGINT, "mid"): {LINUX, WINDOWS},
    (signal.SIGINT, "final"): {LINUX, WINDOWS},
    (signal.SIGQUIT, "early"): {LINUX, STARTING},
    (signal.SIGQUIT, "mid"): {LINUX},
    (signal.SIGQUIT, "final"): {LINUX},
}

# name: (tags, check, its arguments)
CASES = {
    "normal_runs": ({LINUX}, RelayTest.check_normal_runs, {"pinned": False}),
    "normal_runs_on_one_cpu": ({LINUX}, RelayTest.check_normal_runs, {"pinned": True}),
    **{
        f"stdout_{kind}": (tags, RelayTest.check_output_kind, {"kind": kind})
        for kind, tags in OUTPUT_KIND_TAGS.items()
    },
    **{
        f"{number.name.lower()}_{moment}": (
            tags,
            RelayTest.check_signal,
            {"number": number, "moment": moment},
        )
        for (number, moment), tags in SIGNAL_TAGS.items()
    },
    "fatal_error_when_no_thread_starts": ({LINUX, STATIC}, RelayTest.check_fatal_error, {}),
}



def _test_method(check, arguments):
    def test(self: unittest.TestCase) -> None:
        check(self, **arguments)

    return test


def add_cases(test_class: type, cases: dict) -> None:
    """Makes a test method, test_<name>, of each case of a table like CASES."""
    for name, (_, check, arguments) in cases.items():
        setattr(test_class, f"test_{name}", _test_method(check, arguments))


def cases_for(cases: dict, target: str, excluded: set[str]) -> list[str]:
    return [name for name, (tags, _, _) in cases.items() if target in tags and not tags & excluded]


def main(cases: dict) -> None:
    """The command line of a file of cases, as described at the top of this one."""
    if sys.argv[1:2] == ["--list"]:
        parser = argparse.ArgumentParser()
        parser.add_argument("--list", metavar="TARGET", required=True, choices=(LINUX, WINDOWS))
        parser.add_argument("--exclude", metavar="TAG", nargs="*", default=[])
        options = parser.parse_args()
        print("\n".join(cases_for(cases, options.list, set(options.exclude))))
    else:
        unittest.main()


add_cases(RelayTest, CASES)

if __name__ == "__main__":
    main(CASES)
