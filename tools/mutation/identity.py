"""Which line of the code a mutant stands on, in a form a person can read and
that outlives a change elsewhere in the file: the line's text before and
after the mutant (whitespace runs as one space; a mutant over several lines
has them joined), and, where that text stands more than once in its file,
its place: the function it is in, and which of that function's equal lines
it is, counted from the top.
    the place of a line that stands once in its file    (none needed)
    once in its function, elsewhere in the file too      VisibleTrace::start
    twice or more in its function                        VisibleTrace::start #2
A function is named with its class, without namespaces; overloads of one
name count as one function. A line outside every function is in
`file scope`.

The journal and the equivalents file key a mutant by file, place, before
and after. A key with no place holds only for a line that stands once in its
file (the form both lists had before places); a key naming a function holds
when the line stands once among that function's lines of the same text; a
key with #K holds for the K-th of them.
"""
import collections
import re

FILE_SCOPE = "file scope"
_PLACE = re.compile(r"^(.*?)(?: #(\d+))?$")


def _normal(text):
    return " ".join(text.split())


def describe(m, source):
    """The mutant's line before and after, whitespace runs as one space."""
    ls = source.rfind(b"\n", 0, m.start) + 1
    le = source.find(b"\n", m.end)
    le = len(source) if le < 0 else le
    before = source[ls:le].decode()
    after = (source[ls:m.start] + m.text.encode() + source[m.end:le]).decode()
    return _normal(before), _normal(after)


class Place(collections.namedtuple("Place", "function index in_function in_file")):
    """function: the enclosing function's name (or FILE_SCOPE); index: which
    of the equal lines in that function this is (from 1); in_function and
    in_file: how many equal lines the function and the file hold."""

    def needed(self):
        """The place an entry must name: None where the line stands once in
        its file."""
        return None if self.in_file == 1 else self.named()

    def named(self):
        """The place in full, as the journal keeps it."""
        if self.function == FILE_SCOPE and self.in_file == 1:
            return None
        return self.function + (" #%d" % self.index if self.in_function > 1 else "")


def holds(place_text, place):
    """Whether a key's place (None, "NAME" or "NAME #K") picks out this line."""
    if not place_text:
        return place.in_file == 1
    name, index = _PLACE.match(place_text).groups()
    if name != place.function:
        return False
    return int(index) == place.index if index else place.in_function == 1


class Places:
    """The places of one file's lines, from its bytes and the spans of the
    functions defined in it ((start, end, name) byte offsets)."""

    def __init__(self, source, functions):
        self.source = source
        self.raw = source.decode().split("\n")
        self.starts = [0]
        for line in self.raw[:-1]:
            self.starts.append(self.starts[-1] + len(line.encode()) + 1)
        self.functions = sorted(functions, key=lambda f: (f[0], -f[1]))
        self.by_text = collections.defaultdict(list)
        for i, line in enumerate(self.raw):
            self.by_text[_normal(line)].append(i)
        self._names = {}

    def _line_of(self, offset):
        return self.source.count(b"\n", 0, offset)

    def function_at_line(self, i):
        """The innermost function that holds line i's first character."""
        if i not in self._names:
            line = self.raw[i]
            offset = self.starts[i] + len(line[:len(line) - len(line.lstrip())].encode())
            name = FILE_SCOPE
            for start, end, fname in self.functions:
                if start <= offset < end:
                    name = fname  # sorted outermost first: the last that holds it is innermost
            self._names[i] = name
        return self._names[i]

    def _windows(self, first, count, text):
        """The first lines of every run of `count` lines that reads as text."""
        if count == 1:
            return self.by_text.get(text, [first])
        return [i for i in range(len(self.raw) - count + 1)
                if _normal("\n".join(self.raw[i:i + count])) == text]

    def of(self, m, before):
        first = self._line_of(m.start)
        last = self._line_of(m.end)
        windows = self._windows(first, last - first + 1, before)
        function = self.function_at_line(first)
        same = [i for i in windows if self.function_at_line(i) == function]
        index = same.index(first) + 1 if first in same else 1
        return Place(function, index, len(same), len(windows))


def function_name(cursor, kinds_of_class):
    """A function's name with its classes (not its namespaces)."""
    parts = [cursor.spelling]
    parent = cursor.semantic_parent
    while parent is not None and parent.kind in kinds_of_class:
        parts.append(parent.spelling)
        parent = parent.semantic_parent
    return "::".join(reversed(parts))
