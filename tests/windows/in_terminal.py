#!/usr/bin/env python3
"""Runs a command with a new terminal as its standard input, output and error, where Wine gives a
Windows program a real console, and prints what the terminal showed as plain text.

    in_terminal.py [--expect-word-relay] -- COMMAND [ARGUMENT...]

Exits with the command's status; with --expect-word-relay, also checks that the text shown is the
word relay's 18 lines and the empty line after them, in a correct order.
"""

import argparse
import fcntl
import os
import pty
import re
import select
import struct
import subprocess
import sys
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from relay_output import is_correct  # noqa: E402

TIME_LIMIT = 120  # seconds
QUIET_AFTER_EXIT = 0.5  # seconds without output once the command has ended
ROWS, COLUMNS = 50, 120

# Control sequences of a terminal: CSI, OSC, and the two-byte escapes.
CONTROL = re.compile(rb"\x1b\[[0-?]*[ -/]*[@-~]|\x1b\][^\x07\x1b]*(?:\x07|\x1b\\)|\x1b[@-Z\\-_]")
# The console moves the cursor forward over blanks rather than writing them.
FORWARD = re.compile(rb"\x1b\[(\d*)C")


def run(command):
    """Returns the command's status and all that it wrote to the terminal."""
    controller, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    process = subprocess.Popen(
        command, stdin=terminal, stdout=terminal, stderr=terminal, start_new_session=True
    )
    os.close(terminal)
    shown = bytearray()
    deadline = time.monotonic() + TIME_LIMIT
    ended = None
    while True:
        if ended is None and process.poll() is not None:
            ended = time.monotonic()
        now = time.monotonic()
        if ended is not None and now - ended > QUIET_AFTER_EXIT:
            break
        if now > deadline:
            process.kill()
            process.wait()
            sys.exit(f"in_terminal: {command[0]} took more than {TIME_LIMIT} s")
        ready, _, _ = select.select([controller], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(controller, 65536)
        except OSError:  # every holder of the terminal has closed it
            chunk = b""
        if not chunk:
            process.wait()
            break
        shown += chunk
        ended = None if ended is None else time.monotonic()
    os.close(controller)
    return process.returncode, bytes(shown)


def plain_text(shown):
    """The text shown, without control sequences, with every line ended by a plain LF."""
    text = FORWARD.sub(lambda m: b" " * int(m.group(1) or 1), shown)
    text = CONTROL.sub(b"", text)
    return re.sub(rb"\r+\n", b"\n", text).decode("utf-8", errors="replace")


def shows_word_relay(text):
    """True when `text` shows one of the word relay's correct outputs, line by line."""
    return is_correct(text.encode().replace(b"\n", b"\r\n"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expect-word-relay", action="store_true")
    parser.add_argument("command", nargs="+")
    arguments = parser.parse_args()

    status, shown = run(arguments.command)
    text = plain_text(shown)
    sys.stdout.write(text)
    if status != 0:
        sys.exit(f"in_terminal: exit status {status}")
    if arguments.expect_word_relay and not shows_word_relay(text):
        sys.exit(f"in_terminal: not the word relay's lines; shown: {shown!r}")
    sys.exit(0)


if __name__ == "__main__":
    main()
