"""Runs generated mutants: each is put into a scratch copy of the sources on
its own, the copy is rebuilt incrementally (only what the changed file
reaches), and the suite of the first build whose reading of the file holds
the mutant runs with fail-fast (suites.py lists the builds): the native one
for what it compiles, then the build without libedit, the release build,
the 32-bit Linux build and the 64-bit Windows build for the files or lines
only they compile. Mutants of a file share a schema build where they can;
one that its suite does not catch there is built on its own and judged
again. The tests that caught an earlier mutant of the same file run first,
alone; only when they pass does the whole suite run. A test
that fails counts as a catch only if it fails again, run on its own. A native
survivor is tried again on the Windows suite where that build compiles its
file, and then on the sanitizers' suite. A mutant listed as equivalent is
left out, unless its entry names suites where it could show: it is judged
there, and only there.
"""
import argparse
import collections
import concurrent.futures
import glob
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402
import equivalents  # noqa: E402
import identity  # noqa: E402
import journal  # noqa: E402
import schema  # noqa: E402
from suites import Build, Unavailable, copy_tree, log, names_a_test, sh  # noqa: E402

FOLDERS = ["random", "dice", "plugin", "host", "stats", "chat", "release"]
# The builds that judge a mutant first, in the order they are asked whether
# they compile its line; then the builds that judge it again.
HOMES = ["native", "no-libedit", "release-linux", "x86-32", "windows64"]
RETRIES = ["sanitize"]


class Item:
    """A mutant with its line before and after, its place, and the build
    that judges it first."""

    def __init__(self, m, before, after, place, home, read_by):
        self.m, self.before, self.after, self.place, self.home = m, before, after, place, home
        self.read_by = read_by  # the builds that read its file, where they may read it differently
        self.entry = None  # the equivalents entry that holds for it

    @property
    def folder(self):
        return self.m.path.split("/")[0]

    def title(self):
        """FILE:LINE KIND, the place where the line stands more than once,
        and the build that judges it when it is not the native one."""
        text = "%s:%d %s" % (self.m.path, self.m.line, self.m.kind)
        if self.place.needed():
            text += " in " + self.place.needed()
        return text + ("" if self.home == "native" else " (on %s)" % self.home)

    def lines(self):
        return "- %s\n+ %s" % (self.before, self.after)


# -- what to run ---------------------------------------------------------------
def parse_args():
    p = argparse.ArgumentParser(prog="tools/mutants")
    mode = p.add_mutually_exclusive_group(required=True)
    mode.add_argument("--changed", metavar="BASE", help="mutants on the product lines changed since BASE")
    mode.add_argument("--all", action="store_true", help="mutants on every product line")
    p.add_argument("--sample", type=int, metavar="N", help="with --all: N mutants drawn at random")
    p.add_argument("--seed", type=int, default=1, help="the draw of --sample (1 unless given)")
    p.add_argument("--only", action="append", default=[], metavar="PREFIX",
                   help="only files whose path starts with PREFIX (repeatable)")
    p.add_argument("--without", action="append", default=[], metavar="PREFIX",
                   help="leave out files whose path starts with PREFIX (repeatable)")
    p.add_argument("--list", action="store_true", help="print the mutants without running them")
    p.add_argument("--journal", metavar="FILE",
                   help="keep each verdict in FILE, and leave out the mutants it has seen killed")
    # The terminal and pipe tests spend most of their time waiting for the
    # host: three suites per core keep the cores busy.
    p.add_argument("--jobs", type=int, default=3 * (os.cpu_count() or 1), metavar="N",
                   help="native suites run side by side (three per core unless given)")
    return p.parse_args()


def changed_lines(root, base):
    """{file: set of line numbers} of the product lines that differ from base
    in the work tree (committed or not)."""
    r = sh(["git", "-C", root, "diff", "-U0", "--no-color", base, "--"] + FOLDERS)
    if r.returncode != 0:
        sys.exit("git diff %s failed:\n%s" % (base, r.stdout))
    out = collections.defaultdict(set)
    current = None
    for line in r.stdout.splitlines():
        if line.startswith("+++ "):
            current = line[6:] if line.startswith("+++ b/") else None
        elif line.startswith("@@") and current:
            m = re.search(r"\+(\d+)(?:,(\d+))? @@", line)
            start, count = int(m.group(1)), int(m.group(2) if m.group(2) is not None else 1)
            out[current].update(range(start, start + count))
    return out


def head_commit(root):
    r = sh(["git", "-C", root, "rev-parse", "--short", "HEAD"])
    return r.stdout.strip() if r.returncode == 0 else "unknown"


def make_builds(scratch, jobs):
    builds = {n: Build(scratch, n) for n in HOMES + RETRIES}
    # The native suites are light enough to run side by side; the others
    # start wine, qemu or whole ctest runs and keep one at a time.
    for name in ("native", "no-libedit"):
        builds[name].jobs = max(1, jobs)
    return builds


def windows_headers():
    """What clang needs to read code as the 64-bit Windows build compiles
    it: its own built-in headers, and the C and C++ headers of the mingw-w64
    compiler that build uses (not that compiler's built-in headers, which
    are gcc's)."""
    r = sh(["x86_64-w64-mingw32-g++-posix", "-E", "-x", "c++", "-", "-v"], input="")
    listed = r.stdout.split("#include <...> search starts here:")[-1].split("End of search list.")[0].split()
    found = glob.glob("/usr/lib/llvm-14/lib/clang/*/include")
    flags = ["-resource-dir", os.path.dirname(found[0])] if found else []
    for folder in listed:
        if "/c++" in folder or os.path.normpath(folder).endswith("x86_64-w64-mingw32/include"):
            flags += ["-isystem", os.path.normpath(folder)]
    return flags


def readings(builds, scratch):
    """(build, flags) for generate.generate: each build's own flags for the
    files it compiles. The Windows build is not configured to be read (its
    configuration starts wine, which a busy machine can make time out): a
    file is read with the flags of its target unless only the release build
    compiles it."""
    native = builds["native"]

    def of(build):
        db = generate.read_compile_db(builds[build].compile_db())
        return lambda rel: db.get(os.path.realpath(os.path.join(scratch, rel)))

    native_flags, release_flags = of("native"), of("release-linux")
    windows_flags = ["-std=c++20", "-I" + scratch, "-I" + os.path.join(native.dir, "generated"),
                     "--target=x86_64-w64-mingw32", "-D_WIN32_WINNT=0x0A00"] + windows_headers()

    def windows(rel):
        release_only = release_flags(rel) is not None and native_flags(rel) is None
        return None if release_only else windows_flags
    return [(name, of(name)) for name in HOMES[:-1]] + [("windows64", windows)]


def generated_items(a, root, scratch, builds):
    """Every mutant of the product code as an Item, then those chosen by
    --only, --without and --changed; and how many were generated."""
    log("=== reading the product code with clang")
    mutants, gen = generate.generate(scratch, FOLDERS, readings(builds, scratch))
    generated = len(mutants)
    if a.only:
        mutants = [m for m in mutants if m.path.startswith(tuple(a.only))]
    if a.without:
        mutants = [m for m in mutants if not m.path.startswith(tuple(a.without))]
    if a.changed:
        lines = changed_lines(root, a.changed)
        mutants = [m for m in mutants
                   if lines.get(m.path, set()) & set(range(m.line, m.line + 1 + m.text.count("\n")))]
    items = []
    for m in mutants:
        before, after = identity.describe(m, gen.source(m.path))
        home = min(m.builds, key=HOMES.index)
        items.append(Item(m, before, after, gen.place_of(m, before), home, gen.read_by.get(m.path, [])))
    return items, generated


class Plan:
    """The chosen mutants sorted by what the run does with them."""

    def __init__(self, items, known, kept):
        self.equivalent, self.elsewhere, self.earlier, self.unbuilt, self.todo = [], [], [], [], []
        for item in items:
            item.entry = known.match(item.m.path, item.place, item.before, item.after)
            if item.entry and not item.entry.judge_on:
                self.equivalent.append(item)
            elif item.entry:
                # Judged where its entry says it could show, every run: a
                # wrong entry fails the run until it is put right.
                self.elsewhere.append(item)
            else:
                v = kept.verdict(item.m.path, item.place, item.before, item.after) if kept else journal.NOT_SEEN
                if v is journal.DOES_NOT_BUILD:
                    self.unbuilt.append(item)
                elif v is not journal.NOT_SEEN and v:
                    self.earlier.append(item)
                else:
                    self.todo.append(item)

    def chosen(self):
        return len(self.equivalent) + len(self.elsewhere) + len(self.earlier) + len(self.unbuilt) + len(self.todo)

    def sample(self, count, seed):
        if count and count < len(self.todo):
            drawn = random.Random(seed).sample(self.todo, count)
            self.todo = sorted(drawn, key=lambda i: (i.m.path, i.m.start))


def load_equivalents(scratch):
    try:
        return equivalents.load(os.path.join(scratch, equivalents.LIST))
    except ValueError as e:
        sys.exit("%s: %s" % (equivalents.LIST, e))


def plan_run(a, root, scratch, builds):
    items, generated = generated_items(a, root, scratch, builds)
    kept = journal.Journal(a.journal, head_commit(root)) if a.journal else None
    plan = Plan(items, load_equivalents(scratch), kept)
    plan.sample(a.sample, a.seed)
    plan.journal, plan.generated = kept, generated
    log("=== %d mutants generated from the product code; %d chosen, %d of them known equivalent, "
        "%d of those to be judged on the suites their entries name"
        % (generated, plan.chosen(), len(plan.equivalent) + len(plan.elsewhere), len(plan.elsewhere)))
    if plan.earlier:
        log("=== %d of them killed in an earlier run, as %s has it: not run again" % (len(plan.earlier), a.journal))
    if plan.unbuilt:
        log("=== %d of them did not build in an earlier run, as %s has it: not built again"
            % (len(plan.unbuilt), a.journal))
    return plan


# -- --list ----------------------------------------------------------------------
COLUMNS = ("killed earlier", "equivalent", "judged elsewhere", "survived", "does not build", "not judged")


def listed_verdicts(plan):
    """{item: the column of the table it counts in}, as the journal leaves it."""
    verdicts = {}
    for column, group in (("equivalent", plan.equivalent), ("judged elsewhere", plan.elsewhere),
                          ("killed earlier", plan.earlier), ("does not build", plan.unbuilt)):
        verdicts.update((id(i), column) for i in group)
    for i in plan.todo:
        # A mutant it never judged is new, or its run stopped first.
        v = plan.journal.verdict(i.m.path, i.place, i.before, i.after) if plan.journal else journal.NOT_SEEN
        verdicts[id(i)] = "not judged" if v is journal.NOT_SEEN else "killed earlier" if v else "survived"
    return verdicts


def print_table(title, rows):
    log("=== per %s: chosen, killed in the journal, equivalent, judged on the suites an entry names, "
        "survived when last run, did not build, never judged" % title)
    for name in sorted(rows):
        r = rows[name]
        log("%-13s %5d  killed %5d  equivalent %4d  judged elsewhere %3d  survived %4d  no build %3d  never judged %4d" % (
            name, sum(r.values()), *(r[c] for c in COLUMNS)))


def list_plan(plan):
    verdicts = listed_verdicts(plan)
    for i in plan.todo:
        # A survivor says so; one never judged is listed bare.
        log("%s%s\n%s" % (i.title(), ", survived when last run" if verdicts[id(i)] == "survived" else "",
                           i.lines()))
    for i in plan.elsewhere:
        log("%s, judged on %s only (its entry, line %d)\n%s"
            % (i.title(), ", ".join(i.entry.judge_on), i.entry.line, i.lines()))
    for i in plan.unbuilt:
        log("%s, does not build\n%s" % (i.title(), i.lines()))
    every = plan.equivalent + plan.elsewhere + plan.earlier + plan.unbuilt + plan.todo
    for title, key in (("folder", lambda i: i.folder), ("kind", lambda i: i.m.kind),
                       ("build that judges first", lambda i: i.home)):
        rows = collections.defaultdict(collections.Counter)
        for i in every:
            rows[key(i)][verdicts[id(i)]] += 1
        print_table(title, rows)
    return 0


# -- running -----------------------------------------------------------------------
class Run:
    """What a run has found so far, shared by the builds' threads."""

    def __init__(self, scratch, kept):
        self.scratch, self.journal = scratch, kept
        self.score = collections.defaultdict(collections.Counter)
        self.survivors = []
        self.wrong_entries = []
        self.timing = collections.defaultdict(lambda: [0, 0.0])

    def timed(self, name, count, since):
        self.timing[name][0] += count
        self.timing[name][1] += time.time() - since

    def record(self, item, killer):
        if self.journal:
            self.journal.record(item.m.path, item.place, item.before, item.after, killer)

    def caught(self, b, item, env=None):
        """Whether b's suite, on the build as it stands, catches the mutant;
        a catch is counted and kept."""
        killer = b.judge(item.m.path, env)
        if killer:
            self.score[item.folder]["killed"] += 1
            log("caught   %s  <- %s" % (item.title(), killer))
            self.record(item, killer)
        return bool(killer)

    def judged(self, b, item, env=None):
        """The verdict of b's suite on the build as it stands."""
        if not self.caught(b, item, env):
            self.score[item.folder]["SURVIVED"] += 1
            self.survivors.append(item)
            log("SURVIVED %s\n%s" % (item.title(), item.lines()))
            self.record(item, None)


def with_source(path, text):
    """Writes text into path for the length of a with block, then puts the
    file back as it was."""
    class Swap:
        def __enter__(self):
            with open(path, "rb") as f:
                self.original = f.read()
            with open(path, "wb") as f:
                f.write(text(self.original))
            return self.original

        def __exit__(self, *exc):
            with open(path, "wb") as f:
                f.write(self.original)
    return Swap()


def mutated(m):
    return lambda original: original[:m.start] + m.text.encode() + original[m.end:]


def schema_round(b, run, path, group):
    """One schema build of a group of a file's mutants, judged side by side.
    Returns (built alone, still to try in a schema). A mutant the schema's
    suite does not catch is built alone too: behind a run-time choice, a
    path the mutant opens into undefined behaviour (a function declared
    never to return that returns) may be folded away, where the mutant's
    own build warns or runs it."""
    numbered = {n + 1: item for n, item in enumerate(group)}
    lines = {}

    def write(original):
        text, lines_of = schema.write(original, {n: item.m for n, item in numbered.items()})
        lines.update(lines_of)
        return text
    with with_source(os.path.join(run.scratch, path), write):
        ok, build_log = b.build_log()
        if not ok:
            bad = schema.culprits(build_log, path, lines)
            if bad is None:
                return group, []
            return [numbered[n] for n in bad], [i for n, i in numbered.items() if n not in bad]
        passed, failed = b.run_suite(None, env={schema.VARIABLE: "0"})
        if not passed:
            log("    the schema of %s fails with no mutant chosen (%s): its mutants are built alone" % (path, failed))
            return group, []
        # One build serves every mutant of the schema, so their suites can
        # run side by side.
        with concurrent.futures.ThreadPoolExecutor(max_workers=b.jobs) as pool:
            caught = list(pool.map(lambda n_item: run.caught(b, n_item[1], env={schema.VARIABLE: str(n_item[0])}),
                                   numbered.items()))
    return [item for item, was in zip(numbered.values(), caught) if not was], []


def run_file(b, run, path, items):
    """Every mutant of one file: as many as can share a schema build are run
    from it; the rest (a mutant in a constant expression, say, cannot stand
    behind a run-time choice), and those the schema's suite did not catch,
    are returned, to be built one at a time."""
    pending, alone = list(items), []
    t0 = time.time()
    while pending:
        group, pending = schema.pick(pending, lambda i: i.m)
        while group:
            failed, group = schema_round(b, run, path, group)
            alone += failed
    run.timed(b.name, len(items) - len(alone), t0)
    return alone


def run_alone(b, run, path, items):
    """Mutants of one file built one at a time; after every schema has run,
    as each of these costs a build of its own."""
    t0, count = time.time(), 0
    for item in sorted(items, key=lambda i: i.m.start):
        with with_source(os.path.join(run.scratch, path), mutated(item.m)):
            if not b.build():
                run.score[item.folder]["does not build"] += 1
                run.record(item, journal.DOES_NOT_BUILD)
                log("no build %s" % item.title())
                continue
            run.judged(b, item)
            count += 1
    b.build()
    run.timed(b.name, count, t0)


def run_home(b, run, items):
    """The mutants whose first judge is b: a schema per file, then those that
    must be built alone."""
    by_file = collections.defaultdict(list)
    for item in items:
        by_file[item.m.path].append(item)
    b.configure()
    b.baseline()
    alone = {path: run_file(b, run, path, by_file[path]) for path in sorted(by_file)}
    for path in sorted(alone):
        if alone[path]:
            run_alone(b, run, path, alone[path])
    b.build()


def verdict_on(b, run, item):
    """The mutant built alone into b and judged by its suite: the test that
    caught it, or None. These suites run beside the native ones, under wine,
    qemu or the sanitizers: a test that failed once must fail again to
    count, and a failure no test is named for (a hang, or ctest's own exit
    status) must come again from the whole suite."""
    with with_source(os.path.join(run.scratch, item.m.path), mutated(item.m)):
        killer = b.judge(item.m.path) if b.build() else None
        if killer and b.run_suite(killer if names_a_test(killer) else None)[0]:
            log("         %s: %s failed once on the %s suite, then passed: not counted"
                % (item.title(), killer, b.name))
            killer = None
    return killer


def ready(b, why):
    """Whether b is configured and timed; when it cannot be, says so: what
    it was to judge stays as it stands."""
    try:
        b.configure()
        if not b.timed:
            b.baseline()
        return True
    except Unavailable as e:
        log("!!! %s not tried on the %s suite: %s" % (why, b.name, e))
        return False


def try_again(b, run, candidates):
    """Survivors of their first suite tried on b (the Windows suite, or the
    sanitizers'); each that b catches counts as killed."""
    if not ready(b, "%d survivors" % len(candidates)):
        return
    t0 = time.time()
    for item in candidates:
        killer = verdict_on(b, run, item)
        if not killer:
            log("         %s survives the %s suite too" % (item.title(), b.name))
            continue
        run.score[item.folder]["SURVIVED"] -= 1
        run.score[item.folder]["killed"] += 1
        run.survivors.remove(item)
        log("caught   %s  <- %s (%s)" % (item.title(), killer, b.name))
        run.record(item, "%s (%s)" % (killer, b.name))
    b.build()
    run.timed("%s, after its first suite" % b.name, len(candidates), t0)


def judge_elsewhere(builds, run, items):
    """Mutants listed as equivalent whose entries name the suites where they
    could show: judged on each of those, and only there. Killed, the entry
    is wrong; surviving them all, the mutant is equivalent."""
    for name in equivalents.SUITES:
        b = builds[name]
        on_b = [i for i in items if name in i.entry.judge_on and not getattr(i, "killer", None)]
        if not on_b:
            continue
        if not ready(b, "%d mutants whose entries name it" % len(on_b)):
            for item in on_b:
                item.killer = "no verdict: the %s suite cannot run" % name
            continue
        compiled = b.compiled_files()
        t0 = time.time()
        for item in on_b:
            if item.m.path not in compiled and not item.m.path.endswith(".h"):
                log("!!! %s: its entry (line %d) names %s, which does not compile the file"
                    % (item.title(), item.entry.line, name))
                item.killer = "no verdict: %s does not compile it" % name
                continue
            item.killer = verdict_on(b, run, item)
            if item.killer:
                run.record(item, "%s (%s)" % (item.killer, name))
        b.build()
        run.timed("%s, for the entries that name it" % name, len(on_b), t0)
    for item in items:
        killer = getattr(item, "killer", None)
        if not killer:
            run.score[item.folder]["equivalent"] += 1
        elif killer.startswith("no verdict"):
            # Not judged where its entry says it could show: a survivor
            # until it is.
            run.score[item.folder]["SURVIVED"] += 1
            run.survivors.append(item)
        else:
            run.score[item.folder]["killed"] += 1
            run.wrong_entries.append(item)
            log("!!! LISTED AS EQUIVALENT, but told apart (%s): %s\n%s" % (killer, item.title(), item.lines()))


def try_where_it_may_show(builds, run):
    """A file the build without libedit reads otherwise than the native one
    may hold what only that build runs (the plain reader's prompt on a
    terminal, say), and a file both systems compile what only Windows runs
    (its console's reader): a mutant there that the native suite misses is
    tried on that build's suite before it counts as a survivor."""
    differ = [i for i in run.survivors if i.home == "native" and "no-libedit" in i.read_by]
    if differ:
        try_again(builds["no-libedit"], run, differ)
    both = [i for i in run.survivors if i.home == "native" and not i.m.path.endswith(".h")]
    if both and ready(builds["windows64"], "%d survivors" % len(both)):
        both = [i for i in both if i.m.path in builds["windows64"].compiled_files()]
        if both:
            try_again(builds["windows64"], run, both)


def run_plan(plan, builds, scratch, started):
    run = Run(scratch, plan.journal)
    for m in plan.equivalent:
        run.score[m.folder]["equivalent"] += 1
    for m in plan.earlier:
        run.score[m.folder]["killed earlier"] += 1
    for m in plan.unbuilt:
        run.score[m.folder]["does not build"] += 1
    for b in builds.values():
        b.journal = plan.journal
    for name in HOMES:
        items = [i for i in plan.todo if i.home == name]
        if items:
            run_home(builds[name], run, items)
    try_where_it_may_show(builds, run)
    # A survivor may leave memory unfreed (a statement dropped), or read or
    # write past a plain array, where the library's bounds checks do not
    # reach (a loop's bound moved): only the sanitizers' suite sees that, so
    # every native survivor left is tried there.
    rest = [i for i in run.survivors if i.home == "native"]
    if rest:
        try_again(builds["sanitize"], run, rest)
    if plan.elsewhere:
        judge_elsewhere(builds, run, plan.elsewhere)
    return report(plan, run, started)


def report(plan, run, started):
    log("=== per folder (generated here: %d chosen of %d)" % (plan.chosen(), plan.generated))
    for folder in sorted(run.score):
        s = run.score[folder]
        log("%-7s killed %4d (and %d earlier)  survived %4d  equivalent %4d  does not build %4d" % (
            folder, s["killed"], s["killed earlier"], s["SURVIVED"], s["equivalent"], s["does not build"]))
    for name, (count, seconds) in run.timing.items():
        log("%s: %d mutants run in %.0f s, %.1f s each" % (name, count, seconds, seconds / max(count, 1)))
    log("=== %d survivors, %d entries of %s told apart, in %.0f s"
        % (len(run.survivors), len(run.wrong_entries), equivalents.LIST, time.time() - started))
    if run.survivors:
        log("Each survivor ends as a test of behaviour that kills it, or in %s with its reason, under a\n"
            "heading `=== FILE: why` (`=== FILE in PLACE: why` where the survivor names a place)."
            % equivalents.LIST)
    if run.wrong_entries:
        log("Each entry told apart is wrong: it goes, and a test kills its mutant.")
    return 1 if run.survivors or run.wrong_entries else 0


def main():
    a = parse_args()
    # Stopped from outside, the scratch copy is still removed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    started = time.time()
    scratch = tempfile.mkdtemp(prefix="talorvex-mutants-")
    try:
        copy_tree(root, scratch)
        builds = make_builds(scratch, a.jobs)
        plan = plan_run(a, root, scratch, builds)
        if a.list:
            return list_plan(plan)
        return run_plan(plan, builds, scratch, started)
    except Unavailable as e:
        sys.exit(str(e))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
