"""The kept list of generated mutants that no input can tell apart from the
code. An entry is a heading with the file and the reason, then the line as it
stands and as the mutant has it (whitespace runs count as one space):
    === FILE: why no input can tell them apart
    - the line as it stands
    + the line with the mutant in
A mutant is known equivalent when its file and both lines match an entry
and its line stands once in the file (the same text elsewhere may do
another job); once its line changes, the mutant is generated again and
judged anew.
"""
import collections

LIST = "mutation/equivalents.txt"


def load(path):
    known = set()
    heading = before = None
    try:
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                if line.startswith("=== "):
                    heading = line[4:].split(": ", 1)[0]
                elif line.startswith("- "):
                    before = " ".join(line[2:].split())
                elif line.startswith("+ ") and heading and before is not None:
                    known.add((heading, before, " ".join(line[2:].split())))
    except FileNotFoundError:
        pass
    return known


def lines_once(source):
    """For a function giving a file's bytes: a function giving the set of
    that file's lines (whitespace runs as one space) that stand once in it."""
    cache = {}

    def once(path):
        if path not in cache:
            counts = collections.Counter(" ".join(line.split()) for line in source(path).decode().splitlines())
            cache[path] = {line for line, n in counts.items() if n == 1}
        return cache[path]

    return once
