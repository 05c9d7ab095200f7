"""Faults of standard output beyond those in test_word_relay.py (closed, /dev/full, a reader gone
before the start): one that takes only part of a line, a reader that goes away mid-run, a pipe that
stays full. Through each the program must go on as if its writes had worked: nothing on standard
error, exit status 0 no sooner than usual, the consumer at its pace.

Command line as in test_word_relay.py.
"""

import resource
from collections.abc import Callable

import harness
from harness import program_command
from relay_output import is_prefix, is_whole_line_prefix
from test_word_relay import LINUX, WINDOWS, RunChecks, add_cases, capture, main

# Inside a line in every correct output: take "fox" or send "jumps", whichever comes first.
CUT_AT_BYTES = 100
# Mid-run: a few take lines get through, to be timed, and most of the consumer's pauses follow.
LEAVE_AFTER_LINES = 8


def cut_at(size: int) -> Callable[[bytes], bool]:
    return lambda output: len(output) == size and is_prefix(output)


def whole_lines(at_least: int) -> Callable[[bytes], bool]:
    return lambda output: output.count(b"\n") >= at_least and is_whole_line_prefix(output)


def nothing(output: bytes) -> bool:
    return output == b""


class OutputFaultTest(RunChecks):
    def check_fault(self, output: dict, reaches: Callable[[bytes], bool]) -> None:
        result = harness.run(program_command(), **{"stdout": capture(), **output})
        self.assert_ran_to_the_end(result)
        self.assertTrue(reaches(result.output), result.output)
        gaps = self.assert_take_spacing(result)
        self.note(
            f"{len(result.output)} bytes got through; wall {result.wall:.3f} s"
            + (f"; take spacing from {min(gaps) / 1e6:.3f} ms" if gaps else "")
        )


# name: (tags, standard output as harness.run's arguments, what reaches the reader). Standard output
# is that of capture() where a case does not say.
FAULTS = {
    # A write that crosses the limit is cut short there; every later one fails with EFBIG. (The
    # limit is Linux's, and its signal ends Wine itself: no case for Windows.)
    "stdout_file_cut_inside_a_line": (
        {LINUX},
        {"stdout": "file", "limits": {resource.RLIMIT_FSIZE: CUT_AT_BYTES}},
        cut_at(CUT_AT_BYTES),
    ),
    # Later writes fail with a broken pipe.
    "stdout_reader_leaves_mid_run": (
        {LINUX, WINDOWS},
        {"leave_after_lines": LEAVE_AFTER_LINES},
        whole_lines(LEAVE_AFTER_LINES),
    ),
    # Every write fails with EAGAIN: waiting for room, or trying again, never ends. (Wine waits
    # for room itself: no case for Windows.)
    "stdout_pipe_stays_full": ({LINUX}, {"stdout": "stuck"}, nothing),
}

CASES = {
    name: (tags, OutputFaultTest.check_fault, {"output": output, "reaches": reaches})
    for name, (tags, output, reaches) in FAULTS.items()
}

add_cases(OutputFaultTest, CASES)

if __name__ == "__main__":
    main(CASES)
