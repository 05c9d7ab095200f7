"""The checker of the relay's output, against outputs built here independently of it."""

import itertools
import unittest

from relay_output import is_correct, is_prefix, is_whole_line_prefix

WORDS = "the quick brown fox jumps over the lazy dog".split()


def lines_of(order: int) -> list[bytes]:
    """The lines of the correct output in which bit i of order puts pair i's second line first."""
    lines = [b'send "the"\r\n']
    for i, word in enumerate(WORDS):
        pair = [f'take "{word}"\r\n'.encode()]
        pair.append(f'send "{WORDS[i + 1]}"\r\n'.encode() if i + 1 < len(WORDS) else b"\r\n")
        lines += reversed(pair) if order >> i & 1 else pair
    return lines


ALL = [b"".join(lines_of(order)) for order in range(2**9)]
TAKES_FIRST = lines_of(0)  # send the, take the, send quick, take quick, send brown, ...
SENDS_FIRST = lines_of(2**9 - 1)  # send the, send quick, take the, send brown, take quick, ...


def joined(lines: list[bytes]) -> bytes:
    return b"".join(lines)


def replaced(lines: list[bytes], index: int, *by: bytes) -> bytes:
    return joined(lines[:index] + list(by) + lines[index + 1 :])


def swapped(lines: list[bytes], i: int, j: int) -> bytes:
    lines = list(lines)
    lines[i], lines[j] = lines[j], lines[i]
    return joined(lines)


NEAR_MISSES = {
    "nothing": b"",
    "LF only": joined(TAKES_FIRST).replace(b"\r\n", b"\n"),
    "one line ending in LF only": replaced(TAKES_FIRST, 3, b'take "quick"\n'),
    "CR CR LF": replaced(TAKES_FIRST, 3, b'take "quick"\r\r\n'),
    "LF CR": replaced(TAKES_FIRST, 3, b'take "quick"\n\r'),
    "closing line missing": joined(TAKES_FIRST[:-1]),
    "closing line doubled": joined(TAKES_FIRST + [b"\r\n"]),
    "closing line early": joined(TAKES_FIRST[:5] + [b"\r\n"] + TAKES_FIRST[5:]),
    "a tenth take": joined(TAKES_FIRST + [b'take "dog"\r\n']),
    "a tenth send": joined(TAKES_FIRST + [b'send "dog"\r\n']),
    "a line lost": joined(TAKES_FIRST[:5] + TAKES_FIRST[6:]),
    "a take before its send": swapped(TAKES_FIRST, 2, 3),
    "take i after send i+2": swapped(SENDS_FIRST, 2, 3),
    "first line a take": swapped(TAKES_FIRST, 0, 1),
    "two takes swapped": swapped(TAKES_FIRST, 1, 3),
    "a misspelt word": replaced(TAKES_FIRST, 4, b'send "brwon"\r\n'),
    "a capital": replaced(TAKES_FIRST, 4, b'Send "brown"\r\n'),
    "single quotes": replaced(TAKES_FIRST, 4, b"send 'brown'\r\n"),
    "two spaces": replaced(TAKES_FIRST, 4, b'send  "brown"\r\n'),
    "a stray leading byte": b" " + joined(TAKES_FIRST),
    "a stray trailing byte": joined(TAKES_FIRST) + b"\0",
    # send "quick" cut in two around take "quick"
    "a line split with another between": joined(
        TAKES_FIRST[:2] + [b'send "qu', TAKES_FIRST[3], b'ick"\r\n'] + TAKES_FIRST[4:]
    ),
    "two outputs": joined(TAKES_FIRST) * 2,
}


class IsCorrectTest(unittest.TestCase):
    def test_accepts_every_correct_output(self):
        self.assertEqual(len(set(ALL)), 2**9)
        for output in ALL:
            self.assertEqual(len(output), 234)
            self.assertTrue(is_correct(output), output)

    def test_rejects_near_misses(self):
        for name, output in NEAR_MISSES.items():
            with self.subTest(name):
                self.assertNotIn(output, ALL)  # else the case does not show what it says
                self.assertFalse(is_correct(output), output)


class IsWholeLinePrefixTest(unittest.TestCase):
    def test_accepts_every_whole_line_prefix(self):
        for order in range(2**9):
            lines = lines_of(order)
            for count in range(len(lines) + 1):
                self.assertTrue(is_whole_line_prefix(joined(lines[:count])), (order, count))

    def test_rejects_a_cut_line(self):
        output = joined(SENDS_FIRST)
        ends = set(itertools.accumulate(len(line) for line in SENDS_FIRST))
        for size in range(1, len(output)):
            if size not in ends:
                self.assertFalse(is_whole_line_prefix(output[:size]), output[:size])

    def test_rejects_a_wrong_order(self):
        for prefix in (
            b'take "the"\r\n',
            b'send "the"\r\nsend "quick"\r\nsend "brown"\r\n',
            b'send "the"\r\ntake "the"\r\ntake "quick"\r\n',
            b'send "the"\r\n\r\n',
        ):
            self.assertFalse(is_whole_line_prefix(prefix), prefix)

    def test_rejects_what_is_past_a_whole_output(self):
        for name in ("closing line doubled", "a tenth take", "a stray trailing byte"):
            self.assertFalse(is_whole_line_prefix(NEAR_MISSES[name]), name)


class IsPrefixTest(unittest.TestCase):
    def test_accepts_every_cut_of_a_correct_output(self):
        for order in (0, 0b101010101, 2**9 - 1):
            output = joined(lines_of(order))
            for size in range(len(output) + 1):
                self.assertTrue(is_prefix(output[:size]), (order, size))

    def test_rejects_a_cut_of_what_cannot_come_next(self):
        for prefix in (
            b"t",
            b'send "the"\r\nsend "b',
            b'send "the"\r\ntake "q',
            b'send "the"\r\ntake "teh',
            b'send "the"\r\ntake "the"\n',
            b'send "the"\r\n\r',
        ):
            self.assertFalse(is_prefix(prefix), prefix)

    def test_rejects_near_misses_whole(self):
        for name, output in NEAR_MISSES.items():
            if name not in ("nothing", "closing line missing"):
                with self.subTest(name):
                    self.assertFalse(is_prefix(output), output)


if __name__ == "__main__":
    unittest.main()
