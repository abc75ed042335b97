"""A mutant schema: many mutants of one file compiled in at once, each behind
a run-time choice, so that one build serves them all. The build runs as the
code stands unless the environment names a mutant:
    TALORVEX_MUTANT=17   the mutant numbered 17 is in, every other is out
An expression becomes (chosen ? mutated : original), a condition the same
with both sides made bool, a dropped statement of a block `if (!chosen)
statement`, and one that an `else` may follow (the statement of a case, or
a body without braces) the expression with both sides made void.
Mutants whose wrapped text overlaps cannot share a schema: pick() draws sets
that do not overlap.
"""
import re

VARIABLE = "TALORVEX_MUTANT"
# The switch may first be asked in the middle of code that reads errno or,
# on Windows, the thread's last error just after a call that set it (a
# module that failed to load, say): its first reading of the environment
# leaves both as it found them.
SWITCH = ("#include <cerrno>\n"
          "#include <cstdlib>\n"
          "#ifndef TALORVEX_MUTANT_SWITCH\n"
          "#define TALORVEX_MUTANT_SWITCH\n"
          "#ifdef _WIN32\n"
          "extern \"C\" __declspec(dllimport) unsigned long __stdcall GetLastError(void);\n"
          "extern \"C\" __declspec(dllimport) void __stdcall SetLastError(unsigned long);\n"
          "#endif\n"
          "[[maybe_unused]] static bool talorvexMutant_(int number) {\n"
          "    static const int chosen = [] {\n"
          "        const int error = errno;\n"
          "#ifdef _WIN32\n"
          "        const unsigned long lastError = GetLastError();\n"
          "#endif\n"
          "        const char* text = std::getenv(\"" + VARIABLE + "\");\n"
          "        const int named = text != nullptr ? std::atoi(text) : 0;\n"
          "#ifdef _WIN32\n"
          "        SetLastError(lastError);\n"
          "#endif\n"
          "        errno = error;\n"
          "        return named;\n"
          "    }();\n"
          "    return chosen == number;\n"
          "}\n"
          "#endif\n")


def pick(things, mutant=lambda m: m):
    """A largest-first greedy set of mutants (or of things that mutant()
    gives one of) whose wrapped spans do not overlap, and the rest."""
    chosen, rest = [], []
    taken = []
    for t in sorted(things, key=lambda t: (mutant(t).wrap_start, -mutant(t).wrap_end)):
        m = mutant(t)
        if any(m.wrap_start < e and s < m.wrap_end for s, e in taken):
            rest.append(t)
        else:
            chosen.append(t)
            taken.append((m.wrap_start, m.wrap_end))
    return chosen, rest


def _wrapped(number, form, original, mutated):
    chosen = "talorvexMutant_(%d)" % number
    if form == "stmt":
        return "if (!%s) %s" % (chosen, original)
    if form == "void":
        return "(%s ? (void)(%s) : (void)(%s))" % (chosen, mutated, original)
    if form == "bool":
        return "(%s ? static_cast<bool>(%s) : static_cast<bool>(%s))" % (chosen, mutated, original)
    return "(%s ? (%s) : (%s))" % (chosen, mutated, original)


def write(source, numbered):
    """The file with every mutant of `numbered` ({number: mutant}, spans not
    overlapping) behind its choice, and each mutant's lines in that text
    ({number: (first, last)}), to lay compile errors at the right door."""
    out = [SWITCH]
    line = SWITCH.count("\n") + 1
    lines = {}
    at = 0
    for number, m in sorted(numbered.items(), key=lambda x: x[1].wrap_start):
        before = source[at:m.wrap_start].decode()
        out.append(before)
        line += before.count("\n")
        piece = _wrapped(number, m.form, source[m.wrap_start:m.wrap_end].decode(), m.wrap_text)
        out.append(piece)
        lines[number] = (line, line + piece.count("\n"))
        line += piece.count("\n")
        at = m.wrap_end
    out.append(source[at:].decode())
    return "".join(out).encode(), lines


def culprits(build_log, path, lines):
    """The mutants that compile errors in `path` point at; None when an error
    lies elsewhere or between mutants (the schema cannot say whose it is)."""
    found = set()
    for m in re.finditer(r"^(.+?):(\d+):\d+: error", build_log, re.M):
        if not m.group(1).endswith(path):
            return None
        number = int(m.group(2))
        hit = [n for n, (first, last) in lines.items() if first <= number <= last]
        if not hit:
            return None
        found.update(hit)
    return found or None
