"""Runs the program under test once and reports what was observed from outside.

Standard output is one of:
  records  an AF_UNIX SOCK_SEQPACKET socket: each write arrives as one record, stamped by the kernel
           with the realtime clock at the write, so writes are counted and timed however late the
           reader is
  pipe     a pipe, read as it comes
  file     a temporary regular file, read after the end
  closed   fd 1 closed
  full     /dev/full
  gone     a pipe whose read end was closed before the start
  stuck    a non-blocking pipe, filled before the start and read only after the end: every write
           fails with EAGAIN
With records or pipe, the reader may also go away mid-run (leave_after_lines). Standard error
always goes to a temporary file. Runs share nothing, so several may run at once, each from its own
thread. cpu_load keeps every CPU busy around runs.
"""

import contextlib
import os
import resource
import select
import shlex
import socket
import struct
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass
from typing import NamedTuple

OUTPUT_KINDS = ("records", "pipe", "file", "closed", "full", "gone", "stuck")

# Far beyond any run, even under load or a sanitizer: a run still going then has hung.
HANG_SECONDS = 30.0

_SO_TIMESTAMPNS = 35  # Linux's value; Python does not name it
_TIMESPEC = struct.Struct("@ll")
_READ_SIZE = 1 << 16


def program_command() -> list[str]:
    """The command under test, from the variables set on the test: the words of
    WORD_RELAY_LAUNCHER (split as a shell would; may be empty or unset), then WORD_RELAY_PROGRAM."""
    launcher = shlex.split(os.environ.get("WORD_RELAY_LAUNCHER", ""))
    return launcher + [os.environ["WORD_RELAY_PROGRAM"]]


class Record(NamedTuple):
    stamp_ns: int  # the kernel's realtime clock at the write
    data: bytes


@dataclass
class Signal:
    """A signal sent `delay` seconds after the `after_lines`-th line of output arrived (by the
    kernel's stamp of its record for records, by its arrival for a pipe), or, when after_lines is
    0, `delay` seconds after the start."""

    number: int
    after_lines: int = 0
    delay: float = 0.0


@dataclass
class Result:
    # What reached standard output (the records joined), for records, pipe, file and stuck (less
    # what filled the pipe beforehand)
    output: bytes
    records: list[Record]  # each write, for records only
    stderr: bytes
    status: int  # the exit status, or minus the number of the signal that killed the process
    wall: float  # seconds on the monotonic clock from before the spawn to the reap
    signal_due_ns: int | None  # the realtime clock when the signal fell due
    signal_sent_ns: int | None  # the realtime clock just after the signal was sent
    signal_at: float | None  # seconds after the spawn at which the signal was sent
    hung: bool  # still running after HANG_SECONDS, and killed

    @property
    def exit_after_signal(self) -> float | None:
        return None if self.signal_at is None else self.wall - self.signal_at


def run(
    command: list[str],
    stdout: str = "records",
    pin_cpu: int | None = None,
    limits: dict[int, int] | None = None,
    send: Signal | None = None,
    leave_after_lines: int | None = None,
) -> Result:
    """Runs command once with standard output of the given kind. pin_cpu pins it to that CPU;
    limits maps resource.RLIMIT_* to the value of both its limits; send signals it;
    leave_after_lines closes our end of records or pipe once that many lines have arrived."""
    if leave_after_lines is not None and stdout not in ("records", "pipe"):
        raise ValueError(f"only the reader of records or pipe can leave, not of {stdout}")
    with contextlib.ExitStack() as cleanup:
        stderr = cleanup.enter_context(tempfile.TemporaryFile())
        file = cleanup.enter_context(tempfile.TemporaryFile()) if stdout == "file" else None
        ours, theirs = _open_output(stdout, file)
        # Closed at the end, or sooner by a reader that leaves; once either way.
        close_ours = cleanup.enter_context(contextlib.ExitStack())
        if isinstance(ours, socket.socket):
            close_ours.callback(ours.close)
        elif ours is not None:
            close_ours.callback(os.close, ours)
        filled = _fill(theirs) if stdout == "stuck" else 0

        start = time.monotonic()
        signaller = _Signaller(send, start)
        try:
            process = subprocess.Popen(
                command,
                stdin=subprocess.DEVNULL,
                stdout=theirs,
                stderr=stderr,
                preexec_fn=_child_setup(pin_cpu, limits or {}, stdout == "closed"),
            )
        finally:
            if theirs is not None:
                os.close(theirs)
        cleanup.callback(_kill_if_running, process)
        ended = os.pidfd_open(process.pid)
        cleanup.callback(os.close, ended)

        records: list[Record] = []
        chunks: list[bytes] = []
        watched = [ended] + ([ours] if ours is not None and stdout != "stuck" else [])
        lines = 0
        hung = False
        while ended in watched:
            left = start + HANG_SECONDS - time.monotonic()
            if left <= 0:
                hung = True
                break
            due = signaller.due_in()
            ready, _, _ = select.select(watched, [], [], left if due is None else min(left, due))
            if ours in ready:
                data, stamp_ns = _read(ours, records, chunks)
                if data:
                    signaller.saw(data, stamp_ns)
                    lines += data.count(b"\n")
                    if leave_after_lines is not None and lines >= leave_after_lines:
                        watched.remove(ours)
                        close_ours.close()  # the reader goes away
                else:
                    watched.remove(ours)
            if ended in ready:
                process.wait()
                watched.remove(ended)
            else:
                signaller.send_if_due(process.pid)
        wall = time.monotonic() - start
        # All that the process wrote before it ended is there to read at once.
        while ours in watched and select.select([ours], [], [], 0)[0]:
            if not _read(ours, records, chunks)[0]:
                break
        _kill_if_running(process)

        if file is not None:
            file.seek(0)
            chunks = [file.read()]
        if stdout == "stuck":
            chunks = [_read_to_the_end(ours)[filled:]]
        stderr.seek(0)
        return Result(
            output=b"".join(chunks),
            records=records,
            stderr=stderr.read(),
            status=process.returncode,
            wall=wall,
            signal_due_ns=signaller.due_ns,
            signal_sent_ns=signaller.sent_ns,
            signal_at=signaller.sent_at,
            hung=hung,
        )


def _open_output(kind: str, file) -> tuple[socket.socket | int | None, int | None]:
    """Makes standard output of the given kind: returns our end (a socket, a pipe's read fd, or
    None) and the child's fd (None for closed)."""
    if kind == "records":
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        # Before the first write: the kernel stamps a record only if its reader has asked.
        ours.setsockopt(socket.SOL_SOCKET, _SO_TIMESTAMPNS, 1)
        return ours, theirs.detach()
    if kind in ("pipe", "gone", "stuck"):
        read_end, write_end = os.pipe()
        if kind == "gone":
            os.close(read_end)
            read_end = None
        if kind == "stuck":
            os.set_blocking(write_end, False)
        return read_end, write_end
    if kind == "file":
        return None, os.dup(file.fileno())
    if kind == "full":
        return None, os.open("/dev/full", os.O_WRONLY | os.O_CLOEXEC)
    if kind == "closed":
        return None, None
    raise ValueError(f"no such kind of standard output: {kind}")


def _fill(write_end: int) -> int:
    """Fills a non-blocking pipe until not one byte more goes in; returns how many went in."""
    filled = 0
    for size in (_READ_SIZE, 1):
        with contextlib.suppress(BlockingIOError):
            while True:
                filled += os.write(write_end, b"\0" * size)
    return filled


def _read_to_the_end(read_end: int) -> bytes:
    """What is left in a pipe whose writers have all gone."""
    os.set_blocking(read_end, False)
    chunks = []
    with contextlib.suppress(BlockingIOError):
        while chunk := os.read(read_end, _READ_SIZE):
            chunks.append(chunk)
    return b"".join(chunks)


def _child_setup(pin_cpu: int | None, limits: dict[int, int], close_stdout: bool):
    if pin_cpu is None and not limits and not close_stdout:
        return None

    # Runs in the child between fork and exec. It calls only into C, which needs none of the
    # locks that other threads of this process may have held at the fork.
    def setup() -> None:
        if pin_cpu is not None:
            os.sched_setaffinity(0, {pin_cpu})
        for which, limit in limits.items():
            resource.setrlimit(which, (limit, limit))
        if close_stdout:
            os.close(1)

    return setup


def _read(ours, records: list[Record], chunks: list[bytes]) -> tuple[bytes, int]:
    """Reads what is there and keeps it; returns it with the realtime clock at its write (for a
    record) or now (for a pipe)."""
    if not isinstance(ours, socket.socket):
        data = os.read(ours, _READ_SIZE)
        chunks.append(data)
        return data, time.time_ns()
    data, ancillary, flags, _ = ours.recvmsg(_READ_SIZE, socket.CMSG_SPACE(_TIMESPEC.size))
    if not data:
        return data, time.time_ns()
    if flags & (socket.MSG_TRUNC | socket.MSG_CTRUNC):
        raise RuntimeError("a record or its time stamp was cut")
    [stamp] = [d for *kind, d in ancillary if kind == [socket.SOL_SOCKET, _SO_TIMESTAMPNS]]
    seconds, nanoseconds = _TIMESPEC.unpack(stamp)
    records.append(Record(seconds * 1_000_000_000 + nanoseconds, data))
    chunks.append(data)
    return data, records[-1].stamp_ns


class _Signaller:
    """Works out when the signal falls due from the output seen, and sends it then."""

    def __init__(self, plan: Signal | None, start: float):
        self.plan = plan
        self.start = start
        self.due_ns = None  # on the realtime clock, that of the kernel's stamps
        self.sent_ns = None
        self.sent_at = None
        self.lines = 0
        if plan is not None and plan.after_lines == 0:
            self.due_ns = time.time_ns() + round(plan.delay * 1e9)

    def saw(self, data: bytes, stamp_ns: int) -> None:
        self.lines += data.count(b"\n")
        if self.plan and self.due_ns is None and self.lines >= self.plan.after_lines:
            self.due_ns = stamp_ns + round(self.plan.delay * 1e9)

    def due_in(self) -> float | None:
        """Seconds until the signal falls due, or None when none is pending."""
        if self.due_ns is None or self.sent_ns is not None:
            return None
        return max(0.0, (self.due_ns - time.time_ns()) / 1e9)

    def send_if_due(self, pid: int) -> None:
        if self.due_in() == 0.0:
            os.kill(pid, self.plan.number)
            self.sent_ns = time.time_ns()
            self.sent_at = time.monotonic() - self.start


def _kill_if_running(process: subprocess.Popen) -> None:
    if process.poll() is None:
        process.kill()
        process.wait()


# One CPU's load: spins until its deadline, after telling its parent that it has started.
_BUSY_LOOP = """
import ctypes, os, signal, sys, time
cpu, seconds, parent = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: end with the starting thread
if os.getppid() != parent:
    sys.exit()
os.sched_setaffinity(0, {cpu})
end = time.monotonic() + seconds
os.write(1, b"+")
while time.monotonic() < end:
    pass
"""


@contextlib.contextmanager
def cpu_load(seconds: float):
    """Keeps busy every CPU that this process may run on, while the body runs: one busy loop for
    each, in a child process pinned to it. The loops spin from the start of the body until its end,
    when they are killed; each also ends by itself after `seconds`, or with the thread that started
    it, whichever comes first. Yields the number of loops."""
    loops: list[subprocess.Popen] = []
    try:
        for cpu in sorted(os.sched_getaffinity(0)):
            arguments = [str(cpu), str(seconds), str(os.getpid())]
            loops.append(
                subprocess.Popen(
                    [sys.executable, "-I", "-c", _BUSY_LOOP, *arguments],
                    stdin=subprocess.DEVNULL,
                    stdout=subprocess.PIPE,
                )
            )
        for loop in loops:
            if loop.stdout.read(1) != b"+":
                raise RuntimeError("a busy loop did not start")
        yield len(loops)
        if any(loop.poll() is not None for loop in loops):
            raise RuntimeError("a busy loop ended before the body did: make `seconds` longer")
    finally:
        for loop in loops:
            loop.kill()
        for loop in loops:
            loop.wait()
            loop.stdout.close()
