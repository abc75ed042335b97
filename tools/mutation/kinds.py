"""The kinds of mutant, one function each (generate.py lists what they make).
Each is called for a node of the kind BY_CURSOR files it under, as
make(gen, cursor, file, span, parents), and adds its mutants through
gen.add(file, start, end, text, kind, wrap)."""
import re

import clang.cindex as ci

K = ci.CursorKind

RELATIONAL = {"<": ["<="], "<=": ["<"], ">": [">="], ">=": [">"], "==": ["!="], "!=": ["=="]}
ARITHMETIC = {
    "+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "%": ["*"],
    "&&": ["||"], "||": ["&&"], "&": ["|"], "|": ["&"], "^": ["|"],
    "<<": [">>"], ">>": ["<<"],
    "+=": ["-="], "-=": ["+="], "|=": ["&="], "&=": ["|="],
}
# Operators whose chains lose one operand at a time.
CHAINED = {"|", "&", "&&", "||"}
# Calls whose two arguments may be given in either order.
COMMUTATIVE = {"max", "min"}
# Calls that give back one of their arguments, and how many they take.
PICKS_AN_ARGUMENT = {"max": 2, "min": 2, "clamp": 3}
ASSIGNMENTS = {"operator" + op + "=" for op in ("", "+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>")}
LOOPS = (K.WHILE_STMT, K.FOR_STMT, K.DO_STMT)
BODIES = (K.FUNCTION_DECL, K.CXX_METHOD, K.CONSTRUCTOR, K.DESTRUCTOR, K.LAMBDA_EXPR, K.FUNCTION_TEMPLATE)
INTEGERS = (ci.TypeKind.INT, ci.TypeKind.UINT, ci.TypeKind.LONG, ci.TypeKind.ULONG, ci.TypeKind.LONGLONG,
            ci.TypeKind.ULONGLONG, ci.TypeKind.SHORT, ci.TypeKind.USHORT, ci.TypeKind.UCHAR, ci.TypeKind.SCHAR)


# -- what several kinds ask ------------------------------------------------
def operator_token(c):
    """A binary operator's (spelling, start, end), or None."""
    children = list(c.get_children())
    if len(children) != 2:
        return None
    lhs_end = children[0].extent.end.offset
    for tok in c.get_tokens():
        if tok.extent.start.offset >= lhs_end:
            return tok.spelling, tok.extent.start.offset, tok.extent.end.offset
    return None


def bare(c):
    """The node an implicit conversion of the same extent stands for."""
    while c.kind == K.UNEXPOSED_EXPR:
        children = list(c.get_children())
        if len(children) != 1 or children[0].extent != c.extent:
            break
        c = children[0]
    return c


def std_callee(c):
    """The name of the function of the std namespace that a call calls, or None."""
    callee = c.referenced
    if callee is None:
        return None
    parent = callee.semantic_parent
    return callee.spelling if parent is not None and parent.spelling == "std" else None


def condition_of(c):
    """The condition of an if, loop or ?:, or None (not for `if constexpr`)."""
    tokens = list(c.get_tokens())
    if c.kind == K.IF_STMT and len(tokens) > 1 and tokens[1].spelling == "constexpr":
        return None
    children = list(c.get_children())
    cond = None
    if c.kind == K.CONDITIONAL_OPERATOR or c.kind == K.DO_STMT:
        cond = (children[0] if c.kind == K.CONDITIONAL_OPERATOR else children[-1]) if children else None
    elif c.kind == K.FOR_STMT:
        # for (init; cond; step): the expression between the two semicolons.
        semis = [t.extent.start.offset for t in tokens if t.spelling == ";"][:2]
        if len(semis) == 2:
            cond = next((ch for ch in children if semis[0] < ch.extent.start.offset < semis[1]), None)
    else:
        paren = next((t.extent.start.offset for t in tokens if t.spelling == "("), None)
        cond = next((ch for ch in children if paren is not None and ch.extent.start.offset > paren
                     and ch.kind.is_expression()), None)
    if cond is None or not cond.kind.is_expression():
        return None
    # `if (T name = value)`: what stands for the condition is the name of
    # the variable declared there, no expression of its own.
    for ch in children:
        if ch.kind == K.VAR_DECL and ch.extent.start.offset <= cond.extent.start.offset < ch.extent.end.offset:
            return None
    return cond


# -- operators -------------------------------------------------------------
def operator(g, c, rel, span, parents):
    """relational and arithmetic: the operator swapped for another."""
    found = operator_token(c)
    if found is None or g.from_macro(rel, c, span):
        return
    op, start, end = found
    for table, kind in ((RELATIONAL, "relational"), (ARITHMETIC, "arithmetic")):
        for new in table.get(op, []):
            g.add(rel, start, end, new, kind, (span[0], span[1], "expr"))


def negation_dropped(g, c, rel, span, parents):
    tokens = list(c.get_tokens())
    if tokens and tokens[0].spelling == "!" and tokens[0].extent.start.offset == span[0]:
        inner = g.text(rel, (tokens[1].extent.start.offset, span[1]))
        g.add(rel, span[0], span[1], inner, "arithmetic", (span[0], span[1], "bool"))


def _operands(c, op):
    """The operands of a chain of op, left to right, through implicit
    conversions (a parenthesised operand is one operand)."""
    c = bare(c)
    if c.kind != K.BINARY_OPERATOR or (operator_token(c) or (None,))[0] != op:
        return [c]
    lhs, rhs = c.get_children()
    return _operands(lhs, op) + _operands(rhs, op)


def operand(g, c, rel, span, parents):
    """operand: a chain of |, &, && or || with one operand left out, at the
    chain's top node only."""
    found = operator_token(c)
    if found is None or found[0] not in CHAINED or g.from_macro(rel, c, span):
        return
    outer = next((p for p in reversed(parents) if p.kind != K.UNEXPOSED_EXPR or p.extent != c.extent), None)
    if outer is not None and outer.kind == K.BINARY_OPERATOR and (operator_token(outer) or (None,))[0] == found[0]:
        return
    spans = [g.slice(rel, o) for o in _operands(c, found[0])]
    if len(spans) < 2 or None in spans:
        return
    for i in range(len(spans)):
        # The operand and the operator after it; the last, with the one before.
        cut = (spans[0][0], spans[1][0]) if i == 0 else (spans[i - 1][1], spans[i][1])
        text = g.text(rel, (span[0], cut[0])) + g.text(rel, (cut[1], span[1]))
        g.add(rel, span[0], span[1], text, "operand", (span[0], span[1], "expr"))


def increment(g, c, rel, span, parents):
    """increment: ++ and -- turned around, before or after the operand."""
    tokens = list(c.get_tokens())
    if not tokens:
        return
    for tok in (tokens[0], tokens[-1]):
        if tok.spelling in ("++", "--") and tok.extent.start.offset in (span[0], span[1] - 2):
            start, end = tok.extent.start.offset, tok.extent.end.offset
            g.add(rel, start, end, "--" if tok.spelling == "++" else "++", "increment",
                  (span[0], span[1], "expr"))
            return


# -- constants -------------------------------------------------------------
def integer(g, c, rel, span, parents):
    text = g.text(rel, span)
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
        g.add(rel, span[0], span[1], spelled + suffix, "constant")


def boolean(g, c, rel, span, parents):
    text = g.text(rel, span)
    if text in ("true", "false"):
        g.add(rel, span[0], span[1], "false" if text == "true" else "true", "constant")


# -- conditions --------------------------------------------------------------
def condition(g, c, rel, span, parents):
    cond = condition_of(c)
    if cond is None:
        return
    cspan = g.slice(rel, cond)
    if cspan is None or g.from_macro(rel, cond, cspan):
        return
    text = g.text(rel, cspan)
    wrap = (cspan[0], cspan[1], "bool")
    g.add(rel, cspan[0], cspan[1], "!(" + text + ")", "condition", wrap)
    g.add(rel, cspan[0], cspan[1], "false", "condition", wrap)
    if c.kind not in LOOPS:
        g.add(rel, cspan[0], cspan[1], "true", "condition", wrap)


# -- statements dropped ------------------------------------------------------
def _is_assignment(c):
    found = operator_token(c)
    return found is not None and found[0] == "="


def _holds_a_call(c):
    return c.kind == K.CALL_EXPR or any(_holds_a_call(ch) for ch in c.get_children())


def droppable_expression(s):
    """A statement that is a call, an assignment, an increment or a call
    cast to void."""
    if s.kind in (K.CALL_EXPR, K.UNEXPOSED_EXPR, K.UNARY_OPERATOR, K.COMPOUND_ASSIGNMENT_OPERATOR):
        return True
    if s.kind == K.BINARY_OPERATOR:
        return _is_assignment(s)
    if s.kind in (K.CSTYLE_CAST_EXPR, K.CXX_STATIC_CAST_EXPR):
        return s.type.kind == ci.TypeKind.VOID and _holds_a_call(s)
    return False


def _drop(g, s, rel, form):
    span = g.slice(rel, s)
    if span is not None and not g.from_macro(rel, s, span):
        g.add(rel, span[0], span[1], "(void)0", "dropped", (span[0], span[1], form))


def dropped_in_block(g, block, rel, span, parents):
    statements = list(block.get_children())
    is_body = bool(parents) and parents[-1].kind in BODIES
    for i, s in enumerate(statements):
        if s.kind == K.RETURN_STMT:
            if is_body and i == len(statements) - 1:
                continue
        elif s.kind not in (K.BREAK_STMT, K.CONTINUE_STMT) and not droppable_expression(s):
            continue
        _drop(g, s, rel, "stmt")


def dropped_after_label(g, c, rel, span, parents):
    """The statement of a case, a default or a label, when it is a call, an
    assignment or an increment."""
    children = list(c.get_children())
    if children and droppable_expression(children[-1]):
        # Not `if (!chosen) statement`: an `else` may follow it.
        _drop(g, children[-1], rel, "void")


def dropped_body(g, c, rel, span, parents):
    """The body of an if, else or loop written without braces, when it is
    a call, an assignment or an increment."""
    children = list(c.get_children())
    if c.kind == K.IF_STMT:
        cond = condition_of(c)
        if cond is None:
            return
        bodies = [ch for ch in children if ch.extent.start.offset >= cond.extent.end.offset]
    else:
        bodies = children[:1] if c.kind == K.DO_STMT else children[-1:]
    for body in bodies:
        if body.kind != K.COMPOUND_STMT and droppable_expression(body):
            _drop(g, body, rel, "void")


# -- calls -------------------------------------------------------------------
def _order_tells_nothing(c):
    """std::max and std::min of two values, and == and != spelled as
    operator calls: their order tells nothing. An assignment spelled as
    an operator call is no call to swap: its target would become a
    temporary."""
    callee = c.referenced
    if callee is None:
        return False
    if callee.spelling in ASSIGNMENTS or callee.spelling in ("operator==", "operator!="):
        return True
    return std_callee(c) in COMMUTATIVE


def swapped(g, c, rel, span, parents):
    if _order_tells_nothing(c):
        return
    args = list(c.get_arguments())
    for a, b in zip(args, args[1:]):
        sa, sb = g.slice(rel, a), g.slice(rel, b)
        if sa is None or sb is None or sa[1] > sb[0]:
            continue
        if a.type.get_canonical().spelling != b.type.get_canonical().spelling:
            continue
        ta, tb = g.text(rel, sa), g.text(rel, sb)
        if ta == tb or not ta or not tb:
            continue
        between = g.text(rel, (sa[1], sb[0]))
        g.add(rel, sa[0], sb[1], tb + between + ta, "swapped", (span[0], span[1], "expr"))


def argument(g, c, rel, span, parents):
    """argument: std::max, std::min or std::clamp replaced by one of the
    values it picks from."""
    args = list(c.get_arguments())
    if PICKS_AN_ARGUMENT.get(std_callee(c)) != len(args) or g.from_macro(rel, c, span):
        return
    for a in args:
        sa = g.slice(rel, a)
        if sa is not None:
            g.add(rel, span[0], span[1], g.text(rel, sa), "argument")


# -- returns -----------------------------------------------------------------
def returned(g, c, rel, span, parents):
    children = list(c.get_children())
    if len(children) != 1:
        return
    e = children[0]
    espan = g.slice(rel, e)
    if espan is None or g.from_macro(rel, e, espan):
        return
    text = g.text(rel, espan)
    t = e.type.get_canonical()
    if t.kind == ci.TypeKind.BOOL:
        if text not in ("true", "false"):
            g.add(rel, espan[0], espan[1], "!(" + text + ")", "returned")
    elif t.kind in INTEGERS:
        g.add(rel, espan[0], espan[1], "1" if text == "0" else "0", "returned")
    elif t.kind == ci.TypeKind.POINTER and text != "nullptr":
        g.add(rel, espan[0], espan[1], "nullptr", "returned")


BY_CURSOR = {
    K.BINARY_OPERATOR: (operator, operand),
    K.COMPOUND_ASSIGNMENT_OPERATOR: (operator,),
    K.UNARY_OPERATOR: (negation_dropped, increment),
    K.INTEGER_LITERAL: (integer,),
    K.CXX_BOOL_LITERAL_EXPR: (boolean,),
    K.IF_STMT: (condition, dropped_body),
    K.WHILE_STMT: (condition, dropped_body),
    K.FOR_STMT: (condition, dropped_body),
    K.DO_STMT: (condition, dropped_body),
    K.CONDITIONAL_OPERATOR: (condition,),
    K.COMPOUND_STMT: (dropped_in_block,),
    K.CASE_STMT: (dropped_after_label,),
    K.DEFAULT_STMT: (dropped_after_label,),
    K.LABEL_STMT: (dropped_after_label,),
    K.CALL_EXPR: (swapped, argument),
    K.RETURN_STMT: (returned,),
}
