"""The kept list of generated mutants that no input can tell apart from the
code. An entry is a heading with the file and the reason, then the line as it
stands and as the mutant has it (whitespace runs count as one space):
    === FILE: why no input can tell them apart
    - the line as it stands
    + the line with the mutant in
Where the line stands more than once in its file, the heading names its
place (identity.py says how a place is written):
    === FILE in FUNCTION: why ...
    === FILE in FUNCTION #2: why ...
An entry whose reason holds for the native build but not for every build
names the suites where the mutant could show; the run judges it there
(and only there) instead of leaving it out:
    === FILE [judge on: x86-32, no-libedit]: why ...
    === FILE in FUNCTION [judge on: windows64]: why ...
A mutant is known equivalent when its file and both lines match an entry
and the entry's place picks out its line; once its line changes, the mutant
is generated again and judged anew.
"""
import collections
import re

import identity

LIST = "mutation/equivalents.txt"
# The suites an entry may name: the builds the run knows.
SUITES = ("native", "no-libedit", "x86-32", "release-linux", "windows64", "sanitize")
_HEADING = re.compile(r"^=== (\S+?)(?: in (.+?))?(?: \[judge on: ([^\]]*)\])?(?:: (.*))?$")

Entry = collections.namedtuple("Entry", "place judge_on reason line")


class Equivalents:
    def __init__(self):
        self.entries = collections.defaultdict(list)  # (file, before, after) -> [Entry]

    def match(self, path, place, before, after):
        """The entry that holds for this mutant, or None."""
        for entry in self.entries.get((path, before, after), []):
            if identity.holds(entry.place, place):
                return entry
        return None

    def __len__(self):
        return sum(len(e) for e in self.entries.values())


def _heading(text, number):
    m = _HEADING.match(text)
    if not m:
        raise ValueError("line %d: a heading is === FILE[ in PLACE][ [judge on: SUITES]]: REASON" % number)
    path, place, suites, reason = m.groups()
    judge_on = tuple(s.strip() for s in suites.split(",") if s.strip()) if suites is not None else ()
    unknown = [s for s in judge_on if s not in SUITES]
    if unknown or (suites is not None and not judge_on):
        raise ValueError("line %d: judge on names %s; the suites are %s"
                         % (number, ", ".join(unknown) or "nothing", ", ".join(SUITES)))
    return path, place, judge_on, reason or ""


def load(path):
    """The entries of the list at path (none when there is no such file);
    ValueError, naming the line, for a heading that cannot be read."""
    known = Equivalents()
    heading = before = None
    try:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                line = line.rstrip("\n")
                if line.startswith("=== "):
                    heading, before = _heading(line, number), None
                elif line.startswith("- "):
                    before = " ".join(line[2:].split())
                elif line.startswith("+ ") and heading and before is not None:
                    file, place, judge_on, reason = heading
                    known.entries[(file, before, " ".join(line[2:].split()))].append(
                        Entry(place, judge_on, reason, number))
    except FileNotFoundError:
        pass
    return known
