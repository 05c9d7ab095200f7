"""What the word relay may write on standard output: the one checker that every test uses.

A correct output is the send line of the first word, then nine pairs in turn, each pair's two lines
in either order: (take word i, send word i+1) for the first eight words, and last (take the ninth
word, the closing empty line). Every line ends in CR LF. That makes 2**9 correct outputs.
"""

WORDS = ("the", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog")
CLOSING_LINE = b"\r\n"


def send_line(word: str) -> bytes:
    return b'send "%s"\r\n' % word.encode()


def take_line(word: str) -> bytes:
    return b'take "%s"\r\n' % word.encode()


_FIRST_LINE = send_line(WORDS[0])
_PAIRS = tuple(
    (take_line(word), send_line(WORDS[i + 1]) if i + 1 < len(WORDS) else CLOSING_LINE)
    for i, word in enumerate(WORDS)
)


def _match(data: bytes) -> tuple[int, bool, tuple[bytes, ...]]:
    """Returns how many leading bytes of data are whole lines in a correct order, whether those
    lines make a whole correct output, and the lines that may come next (none after a whole one)."""
    matched = 0

    def take(line: bytes) -> bool:
        nonlocal matched
        if data.startswith(line, matched):
            matched += len(line)
            return True
        return False

    if not take(_FIRST_LINE):
        return matched, False, (_FIRST_LINE,)
    for first, second in _PAIRS:
        # The two lines of a pair differ in their first byte, so at most one of them matches here.
        if take(first):
            if not take(second):
                return matched, False, (second,)
        elif take(second):
            if not take(first):
                return matched, False, (first,)
        else:
            return matched, False, (first, second)
    return matched, True, ()


def is_correct(data: bytes) -> bool:
    """True when data is exactly one of the correct outputs, byte for byte."""
    matched, whole, _ = _match(data)
    return whole and matched == len(data)


def is_whole_line_prefix(data: bytes) -> bool:
    """True when data is a run of whole lines (possibly none) that starts some correct output."""
    matched, _, _ = _match(data)
    return matched == len(data)


def is_prefix(data: bytes) -> bool:
    """True when data starts some correct output, and may end inside a line: what a standard
    output that cut a write short holds."""
    matched, _, following = _match(data)
    rest = data[matched:]
    return not rest or any(line.startswith(rest) for line in following)
