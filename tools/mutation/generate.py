"""Mutants generated from the product code, read with clang's own parser.

Only nodes of the parsed code are changed, so comments, string and character
literals are never touched. What is generated, per node:
  relational   < <=, <= <, > >=, >= >, == !=, != ==
  arithmetic   + -, - +, * /, / *, % *, && ||, || &&, & |, | &, ^ |,
               << >>, >> <<, += -=, -= +=, |= &=, &= |=, and ! dropped
  constant     an integer literal moved by one either way; true and false
  condition    the condition of an if, while, for or ?: negated, or made
               constant (false, and true where it is not a loop)
  dropped      a call, an assignment, a return that is not the last
               statement of its function, a break or a continue
  swapped      two neighbouring arguments of a call when their types match
               (not those of std::max, std::min, == and !=, nor the two
               sides of an assignment spelled as an operator call)
  returned     a return value replaced (a bool negated, an integer 0 or 1,
               a pointer nullptr)
Left alone, because no input can tell them apart or they do not build:
static_assert, code expanded from a macro, `if constexpr`, and the
declarations of constants that size arrays or name template arguments
(a moved size fails to build rather than to behave).
"""
import json
import os
import re

import clang.cindex as ci

for lib in ("/usr/lib/llvm-14/lib/libclang-14.so.1", "/usr/lib/llvm-14/lib/libclang.so.1"):
    if os.path.exists(lib):
        ci.Config.set_library_file(lib)
        break

K = ci.CursorKind

RELATIONAL = {"<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="]}
# Calls whose two arguments may be given in either order.
COMMUTATIVE = {"max", "min"}
ASSIGNMENTS = {"operator" + op + "=" for op in ("", "+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>")}
ARITHMETIC = {
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["*"],
    "&&": ["||"], "||": ["&&"], "&": ["|"], "|": ["&"], "^": ["|"],
    "<<": [">>"], ">>": ["<<"],
    "+=": ["-="], "-=": ["+="], "|=": ["&="], "&=": ["|="],
}
CONDITIONED = (K.IF_STMT, K.WHILE_STMT, K.FOR_STMT, K.DO_STMT, K.CONDITIONAL_OPERATOR)
LOOPS = (K.WHILE_STMT, K.FOR_STMT, K.DO_STMT)


class Mutant:
    """One change: bytes [start, end) of a file become `text`.

    For a build that holds many mutants at once and switches between them at
    run time, the change is also known as a whole that can stand on either
    side of a choice: bytes [wrap_start, wrap_end) are an expression, a
    condition or a statement (`form`), and wrap_text is it with the change."""

    def __init__(self, path, start, end, text, kind, line, wrap):
        self.path, self.start, self.end, self.text = path, start, end, text
        self.kind, self.line = kind, line
        self.wrap_start, self.wrap_end, self.form = wrap
        self.wrap_text = None

    def key(self):
        return (self.path, self.start, self.end, self.text)


def _compile_args(entry, root):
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
    def __init__(self, root, folders):
        self.root = os.path.realpath(root)
        self.folders = tuple(f.rstrip("/") + "/" for f in folders)
        self.index = ci.Index.create()
        self.mutants = {}
        self.sources = {}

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

    def parse(self, path, args):
        tu = self.index.parse(path, args=args, options=ci.TranslationUnit.PARSE_INCOMPLETE)
        self._walk(tu.cursor, [])

    # -- the walk ----------------------------------------------------------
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

    def _slice(self, rel, cursor):
        ext = cursor.extent
        if ext.start.file is None or ext.end.file is None:
            return None
        if self.product_file(ext.start.file.name) != rel or self.product_file(ext.end.file.name) != rel:
            return None
        return ext.start.offset, ext.end.offset

    def _add(self, rel, start, end, text, kind, wrap=None):
        src = self.source(rel)
        if src[start:end].decode() == text:
            return
        wrap = wrap or (start, end, "expr")
        line = src.count(b"\n", 0, start) + 1
        m = Mutant(rel, start, end, text, kind, line, wrap)
        m.wrap_text = (src[wrap[0]:start] + text.encode() + src[end:wrap[1]]).decode()
        self.mutants.setdefault(m.key(), m)

    def _text(self, rel, span):
        return self.source(rel)[span[0]:span[1]].decode()

    def _from_macro(self, rel, cursor, span):
        # A node spelled by a macro has an extent that does not hold its own
        # tokens; its spelling there would not be the code's.
        tokens = [t.spelling for t in cursor.get_tokens()]
        return re.sub(r"\s+", "", "".join(tokens)) != re.sub(r"\s+", "", self._text(rel, span))

    def _visit(self, c, rel, parents):
        span = self._slice(rel, c)
        if span is None:
            return
        kind = c.kind
        if kind in (K.BINARY_OPERATOR, K.COMPOUND_ASSIGNMENT_OPERATOR):
            self._operator(c, rel, span)
        elif kind == K.UNARY_OPERATOR:
            tokens = list(c.get_tokens())
            if tokens and tokens[0].spelling == "!" and tokens[0].extent.start.offset == span[0]:
                inner = self._text(rel, (tokens[1].extent.start.offset, span[1]))
                self._add(rel, span[0], span[1], inner, "arithmetic", (span[0], span[1], "bool"))
        elif kind == K.INTEGER_LITERAL:
            self._integer(c, rel, span, parents)
        elif kind == K.CXX_BOOL_LITERAL_EXPR:
            text = self._text(rel, span)
            if text in ("true", "false"):
                self._add(rel, span[0], span[1], "false" if text == "true" else "true", "constant")
        if kind in CONDITIONED:
            self._condition(c, rel)
        if kind == K.COMPOUND_STMT:
            self._drop(c, rel, parents)
        if kind == K.CALL_EXPR:
            self._swap(c, rel)
        if kind == K.RETURN_STMT:
            self._returned(c, rel)

    def _operator(self, c, rel, span):
        children = list(c.get_children())
        if len(children) != 2 or self._from_macro(rel, c, span):
            return
        lhs_end = children[0].extent.end.offset
        for tok in c.get_tokens():
            if tok.extent.start.offset >= lhs_end:
                op = tok.spelling
                start, end = tok.extent.start.offset, tok.extent.end.offset
                break
        else:
            return
        for table, kind in ((RELATIONAL, "relational"), (ARITHMETIC, "arithmetic")):
            for new in table.get(op, []):
                self._add(rel, start, end, new, kind, (span[0], span[1], "expr"))

    def _integer(self, c, rel, span, parents):
        text = self._text(rel, span)
        m = re.fullmatch(r"(0[xX][0-9a-fA-F']+|[0-9']+)([uUlL]*)", text)
        if not m or any(p.kind in (K.TEMPLATE_REF, K.TYPE_REF) for p in parents[-1:]):
            return
        # Array bounds and template arguments give a build error, not a fault.
        for p in parents[-3:]:
            if p.kind in (K.TEMPLATE_NON_TYPE_PARAMETER,) or (
                    p.kind in (K.VAR_DECL, K.FIELD_DECL) and "[" in p.type.spelling):
                return
        digits, suffix = m.group(1).replace("'", ""), m.group(2)
        value = int(digits, 16) if digits.lower().startswith("0x") else int(digits, 10)
        for new in (value + 1, value - 1):
            if new < 0:
                continue
            spelled = hex(new) if digits.lower().startswith("0x") else str(new)
            self._add(rel, span[0], span[1], spelled + suffix, "constant")

    def _condition(self, c, rel):
        tokens = list(c.get_tokens())
        if c.kind == K.IF_STMT and len(tokens) > 1 and tokens[1].spelling == "constexpr":
            return
        cond = None
        children = list(c.get_children())
        if c.kind == K.CONDITIONAL_OPERATOR:
            cond = children[0] if children else None
        elif c.kind == K.DO_STMT:
            cond = children[-1] if children else None
        elif c.kind == K.FOR_STMT:
            # for (init; cond; step): the expression that sits between the
            # two semicolons.
            semis = [t.extent.start.offset for t in tokens if t.spelling == ";"][:2]
            if len(semis) == 2:
                for ch in children:
                    if semis[0] < ch.extent.start.offset < semis[1]:
                        cond = ch
        else:
            paren = next((t.extent.start.offset for t in tokens if t.spelling == "("), None)
            for ch in children:
                if paren is not None and ch.extent.start.offset > paren and ch.kind.is_expression():
                    cond = ch
                    break
        if cond is None or not cond.kind.is_expression():
            return
        span = self._slice(rel, cond)
        if span is None or self._from_macro(rel, cond, span):
            return
        text = self._text(rel, span)
        wrap = (span[0], span[1], "bool")
        self._add(rel, span[0], span[1], "!(" + text + ")", "condition", wrap)
        self._add(rel, span[0], span[1], "false", "condition", wrap)
        if c.kind not in LOOPS:
            self._add(rel, span[0], span[1], "true", "condition", wrap)

    def _drop(self, block, rel, parents):
        statements = list(block.get_children())
        is_body = bool(parents) and parents[-1].kind in (
            K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.LAMBDA_EXPR, K.FUNCTION_TEMPLATE)
        for i, s in enumerate(statements):
            span = self._slice(rel, s)
            if span is None:
                continue
            if s.kind == K.RETURN_STMT:
                if is_body and i == len(statements) - 1:
                    continue
            elif s.kind in (K.BREAK_STMT, K.CONTINUE_STMT):
                pass
            elif s.kind == K.CALL_EXPR or s.kind == K.UNEXPOSED_EXPR:
                pass
            elif s.kind in (K.BINARY_OPERATOR, K.COMPOUND_ASSIGNMENT_OPERATOR):
                if s.kind == K.BINARY_OPERATOR and not self._is_assignment(s):
                    continue
            elif s.kind == K.UNARY_OPERATOR:
                pass
            else:
                continue
            if self._from_macro(rel, s, span):
                continue
            self._add(rel, span[0], span[1], "(void)0", "dropped", (span[0], span[1], "stmt"))

    def _is_assignment(self, c):
        children = list(c.get_children())
        if len(children) != 2:
            return False
        lhs_end = children[0].extent.end.offset
        for tok in c.get_tokens():
            if tok.extent.start.offset >= lhs_end:
                return tok.spelling == "="
        return False

    def _swap(self, c, rel):
        call = self._slice(rel, c)
        if call is None or self._commutative(c):
            return
        args = list(c.get_arguments())
        for a, b in zip(args, args[1:]):
            sa, sb = self._slice(rel, a), self._slice(rel, b)
            if sa is None or sb is None or sa[1] > sb[0]:
                continue
            if a.type.get_canonical().spelling != b.type.get_canonical().spelling:
                continue
            ta, tb = self._text(rel, sa), self._text(rel, sb)
            if ta == tb or not ta or not tb:
                continue
            between = self._text(rel, (sa[1], sb[0]))
            self._add(rel, sa[0], sb[1], tb + between + ta, "swapped", (call[0], call[1], "expr"))

    @staticmethod
    def _commutative(c):
        """std::max and std::min of two values, and == and != spelled as
        operator calls: their order tells nothing. An assignment spelled as
        an operator call is no call to swap: its target would become a
        temporary."""
        callee = c.referenced
        if callee is None:
            return False
        if callee.spelling in ASSIGNMENTS or callee.spelling in ("operator==", "operator!="):
            return True
        if callee.spelling not in COMMUTATIVE:
            return False
        parent = callee.semantic_parent
        return parent is not None and parent.spelling == "std"

    def _returned(self, c, rel):
        children = list(c.get_children())
        if len(children) != 1:
            return
        e = children[0]
        span = self._slice(rel, e)
        if span is None or self._from_macro(rel, e, span):
            return
        text = self._text(rel, span)
        t = e.type.get_canonical()
        if t.kind == ci.TypeKind.BOOL:
            if text not in ("true", "false"):
                self._add(rel, span[0], span[1], "!(" + text + ")", "returned")
        elif t.kind in (ci.TypeKind.INT, ci.TypeKind.UINT, ci.TypeKind.LONG, ci.TypeKind.ULONG,
                        ci.TypeKind.LONGLONG, ci.TypeKind.ULONGLONG, ci.TypeKind.SHORT,
                        ci.TypeKind.USHORT, ci.TypeKind.UCHAR, ci.TypeKind.SCHAR):
            self._add(rel, span[0], span[1], "1" if text == "0" else "0", "returned")
        elif t.kind == ci.TypeKind.POINTER and text != "nullptr":
            self._add(rel, span[0], span[1], "nullptr", "returned")


def product_sources(root, folders):
    out = []
    for folder in folders:
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    out.append(os.path.relpath(os.path.join(dirpath, f), root))
    return sorted(out)


def generate(root, folders, compile_db, fallback_args):
    """All mutants of the product files, parsed with the build's own flags.

    compile_db: path of a compile_commands.json; files it does not name are
    parsed with fallback_args(rel), which gives the flags of the build that
    compiles them (the Windows target for Windows-only files)."""
    gen = Generator(root, folders)
    entries = {}
    with open(compile_db) as f:
        for e in json.load(f):
            entries[os.path.realpath(e["file"])] = e
    parsed = set()
    for rel in product_sources(root, folders):
        if not rel.endswith(".cpp"):
            continue
        path = os.path.join(gen.root, rel)
        e = entries.get(os.path.realpath(path))
        args = _compile_args(e, root) if e else fallback_args(rel)
        gen.parse(path, args)
        parsed.add(rel)
    return sorted(gen.mutants.values(), key=lambda m: (m.path, m.start, m.end, m.text)), gen
