"""Mutants generated from the product code, read with clang's own parser.

Only nodes of the parsed code are changed, so comments, string and character
literals are never touched. What is generated, per node (kinds.py makes
each kind):
  relational   < <=, <= <, > >=, >= >, == !=, != ==
  arithmetic   + -, - +, * /, / *, % *, && ||, || &&, & |, | &, ^ |,
               << >>, >> <<, += -=, -= +=, |= &=, &= |=, and ! dropped
  operand      one operand dropped from a chain of |, &, && or ||
               (a || b || c: b || c, a || c and a || b)
  constant     an integer literal moved by one either way; true and false
  condition    the condition of an if, while, for or ?: negated, or made
               constant (false, and true where it is not a loop)
  dropped      a statement that is a call (a member call, a call through a
               pointer, an operator call, a call cast to void), an
               assignment or an increment, in a block, a case or a body
               without braces; a return that is not the last statement of
               its function, a break or a continue
  increment    ++ and -- turned around, before or after their operand
  argument     std::max and std::min replaced by either argument, and
               std::clamp(v, lo, hi) by v, lo or hi
  swapped      two neighbouring arguments of a call when their types match
               (not those of std::max, std::min, == and !=, nor the two
               sides of an assignment spelled as an operator call)
  returned     a return value replaced (a bool negated, an integer 0 or 1,
               a pointer nullptr)
(`+= 1` and `-= 1` are turned around by the arithmetic kind and moved by
the constant kind.) Left alone, because no input can tell them apart or
they do not build: static_assert, code expanded from a macro, `if
constexpr`, and the declarations of constants that size arrays or name
template arguments (a moved size fails to build rather than to behave).

A file is read with the flags of each build that compiles it, where the
builds differ in what it holds (a line between #if and #endif): a mutant
knows the builds whose reading holds it, so that a line only a build
without libedit, say, compiles is judged on that build.
"""
import json
import os
import re

import clang.cindex as ci

import identity
import kinds

for lib in ("/usr/lib/llvm-14/lib/libclang-14.so.1", "/usr/lib/llvm-14/lib/libclang.so.1"):
    if os.path.exists(lib):
        ci.Config.set_library_file(lib)
        break

K = ci.CursorKind
FUNCTIONS = (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.FUNCTION_TEMPLATE,
             K.CONVERSION_FUNCTION)
CLASSES = (K.CLASS_DECL, K.STRUCT_DECL, K.UNION_DECL, K.CLASS_TEMPLATE, K.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION)
# A preprocessor condition that is not a header's guard: the builds may read
# the file differently.
_CONDITIONAL = re.compile(rb"^\s*#\s*(if|ifdef|elif|else)\b|^\s*#\s*ifndef\s+(?!\w+_H\b)", re.M)


class Mutant:
    """One change: bytes [start, end) of a file become `text`.

    For a build that holds many mutants at once and switches between them at
    run time, the change is also known as a whole that can stand on either
    side of a choice: bytes [wrap_start, wrap_end) are an expression, a
    condition or a statement (`form`), and wrap_text is it with the change.
    builds: the builds whose reading of the file holds the mutant."""

    def __init__(self, path, start, end, text, kind, line, wrap):
        self.path, self.start, self.end, self.text = path, start, end, text
        self.kind, self.line = kind, line
        self.wrap_start, self.wrap_end, self.form = wrap
        self.wrap_text = None
        self.builds = []

    def key(self):
        return (self.path, self.start, self.end, self.text)


def _compile_args(entry):
    args = entry.get("arguments") or entry["command"].split()
    keep = []
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a.endswith((".cpp", ".cc")) or a.startswith(("-W", "-f", "-g", "-O", "-M")):
            continue
        keep.append(a)
    return keep


class Generator:
    """The walk over one parse after another, and what they found: the
    mutants, each file's bytes, and the functions defined in each file."""

    def __init__(self, root, folders):
        self.root = os.path.realpath(root)
        self.folders = tuple(f.rstrip("/") + "/" for f in folders)
        self.index = ci.Index.create()
        self.mutants = {}
        self.sources = {}
        self.functions = {}  # file -> {(start, end, name)}
        self.places = {}
        self.read_by = {}  # file -> the builds that read it
        self.build = None

    def product_file(self, name):
        if not name:
            return None
        rel = os.path.relpath(os.path.realpath(name), self.root)
        return rel if rel.startswith(self.folders) else None

    def source(self, rel):
        if rel not in self.sources:
            with open(os.path.join(self.root, rel), "rb") as f:
                self.sources[rel] = f.read()
        return self.sources[rel]

    def parse(self, path, args, build, first=True):
        """Reads one file as `build` compiles it; returns the product files
        it includes (itself among them). A reading that clang cannot make
        without errors is said so; after the first, its mutants are left
        out, as what it misread could make mutants of code that is not so."""
        self.build = build
        self.read_by.setdefault(self.product_file(path), []).append(build)
        tu = self.index.parse(path, args=args, options=ci.TranslationUnit.PARSE_INCOMPLETE)
        errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
        if errors:
            print("    clang reads %s as %s compiles it with %d errors (%s)%s" % (
                self.product_file(path), build, len(errors), errors[0].spelling,
                "" if first else ": its mutants from that reading are left out"), flush=True)
        if first or not errors:
            self._walk(tu.cursor, [])
        files = {self.product_file(path)}
        files.update(self.product_file(i.include.name) for i in tu.get_includes())
        return {f for f in files if f}

    def place_of(self, m, before):
        if m.path not in self.places:
            self.places[m.path] = identity.Places(self.source(m.path), self.functions.get(m.path, ()))
        return self.places[m.path].of(m, before)

    def _walk(self, cursor, parents):
        for child in cursor.get_children():
            loc = child.location
            rel = self.product_file(loc.file.name if loc.file else None)
            if child.kind == K.STATIC_ASSERT:
                continue
            if rel is None and child.kind != K.NAMESPACE and child.kind != K.LINKAGE_SPEC:
                if loc.file is not None:
                    continue
            if rel is not None:
                self._visit(child, rel, parents)
            self._walk(child, parents + [child])

    def _visit(self, c, rel, parents):
        span = self.slice(rel, c)
        if span is None:
            return
        if c.kind in FUNCTIONS and c.is_definition():
            self.functions.setdefault(rel, set()).add(
                (span[0], span[1], identity.function_name(c, CLASSES)))
        for make in kinds.BY_CURSOR.get(c.kind, ()):
            make(self, c, rel, span, parents)

    # -- what the kinds ask of the code ------------------------------------
    def slice(self, rel, cursor):
        """The node's bytes in rel, or None when they are not all there."""
        ext = cursor.extent
        if ext.start.file is None or ext.end.file is None:
            return None
        if self.product_file(ext.start.file.name) != rel or self.product_file(ext.end.file.name) != rel:
            return None
        return ext.start.offset, ext.end.offset

    def text(self, rel, span):
        return self.source(rel)[span[0]:span[1]].decode()

    def from_macro(self, rel, cursor, span):
        # A node spelled by a macro has an extent that does not hold its own
        # tokens; its spelling there would not be the code's.
        tokens = [t.spelling for t in cursor.get_tokens()]
        return re.sub(r"\s+", "", "".join(tokens)) != re.sub(r"\s+", "", self.text(rel, span))

    def add(self, rel, start, end, text, kind, wrap=None):
        src = self.source(rel)
        if src[start:end].decode() == text:
            return
        wrap = wrap or (start, end, "expr")
        m = Mutant(rel, start, end, text, kind, src.count(b"\n", 0, start) + 1, wrap)
        m.wrap_text = (src[wrap[0]:start] + text.encode() + src[end:wrap[1]]).decode()
        m = self.mutants.setdefault(m.key(), m)
        if self.build not in m.builds:
            m.builds.append(self.build)


def product_sources(root, folders):
    out = []
    for folder in folders:
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    out.append(os.path.relpath(os.path.join(dirpath, f), root))
    return sorted(out)


def read_compile_db(path):
    """{real path of a source: its compile flags} of a compile_commands.json."""
    with open(path) as f:
        return {os.path.realpath(e["file"]): _compile_args(e) for e in json.load(f)}


def generate(root, folders, readings):
    """All mutants of the product files, parsed with the builds' own flags.

    readings: (build, flags) pairs, the build that judges a file's mutants
    first; flags(rel) gives the flags that build compiles rel with, or None
    when it does not compile rel. A file is read by the first build that
    compiles it, and by each other that does when it or a product header it
    includes holds a preprocessor condition."""
    gen = Generator(root, folders)
    for rel in product_sources(root, folders):
        if not rel.endswith(".cpp"):
            continue
        path = os.path.join(gen.root, rel)
        compiling = [(build, flags(rel)) for build, flags in readings if flags(rel) is not None]
        for n, (build, args) in enumerate(compiling):
            files = gen.parse(path, args, build, first=n == 0)
            if n == 0 and not any(_CONDITIONAL.search(gen.source(f)) for f in files):
                break
    return sorted(gen.mutants.values(), key=lambda m: (m.path, m.start, m.end, m.text)), gen
