"""Runs generated mutants: each is put into a scratch copy of the sources on
its own, the copy is rebuilt incrementally (only what the changed file
reaches), and the suite of the build that compiles the file runs with
fail-fast:
  native         the fast native suite, for every file the native build has
  release-linux  the release build's tests, for release-only files
  windows64      the 64-bit Windows suite under wine, console test included,
                 for Windows-only files
The tests that caught an earlier mutant of the same file run first, alone;
only when they pass does the whole suite run.
"""
import argparse
import collections
import concurrent.futures
import itertools
import json
import os
import random
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate  # noqa: E402
import equivalents  # noqa: E402
import journal  # noqa: E402
import schema  # noqa: E402

FOLDERS = ["random", "dice", "plugin", "host", "stats", "chat", "cmake"]
# A suite is stopped as a hang at three times its unmutated time and half a
# minute more, and never sooner than this: a hanging mutant costs this long.
TIMEOUT_FLOOR = 60
# The native suite and what it starts need far less; a mutant that
# allocates without end stops here instead of taking the machine's memory.
NATIVE_MEMORY = 4 << 30


def log(*args):
    print(*args, flush=True)


def sh(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


_suites = itertools.count()


def stop_marked(mark):
    """Stops every process whose environment holds the suite's mark, but
    wine's server, which its programs share and which ends by itself."""
    wanted = ("TALORVEX_MUTANT_SUITE=" + mark).encode()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/comm" % pid) as f:
                if f.read().startswith("wineserver"):
                    continue
            os.kill(int(pid), signal.SIGKILL)
        except (OSError, ValueError):
            pass  # gone already, or not ours to read


def contained(cmd, timeout, memory=None, **kw):
    """Runs a suite in a process group of its own, optionally under a limit
    of address space: a mutant that hangs or grows without end is stopped,
    and with it whatever it started (a terminal host a test left running).
    The suite's output goes to a file, so that what it leaves running cannot
    hold the run open."""
    def limit():
        if memory:
            resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    # A test that gives the host a terminal starts it in a session of its
    # own, out of the group's reach: everything the suite starts carries a
    # mark in its environment, and whatever still carries it afterwards is
    # stopped too.
    mark = "%d-%d" % (os.getpid(), next(_suites))
    kw["env"] = dict(kw.get("env") or os.environ, TALORVEX_MUTANT_SUITE=mark)
    # A mutant may have a test print any bytes: they are read back as text
    # whatever they hold.
    with tempfile.TemporaryFile("w+", encoding="utf-8", errors="replace") as output:
        p = subprocess.Popen(cmd, stdout=output, stderr=subprocess.STDOUT, text=True, start_new_session=True,
                             preexec_fn=limit, **kw)
        try:
            p.wait(timeout=timeout)
        finally:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
            stop_marked(mark)
        output.seek(0)
        return subprocess.CompletedProcess(cmd, p.returncode, output.read())


def copy_tree(root, scratch):
    tar = subprocess.Popen(["tar", "-C", root, "--exclude=./build", "--exclude=./dist", "--exclude=./.git",
                            "-cf", "-", "."], stdout=subprocess.PIPE)
    subprocess.run(["tar", "-C", scratch, "-xf", "-"], stdin=tar.stdout, check=True)
    tar.wait()


class Build:
    """One configuration of the scratch copy and the way its suite runs."""

    def __init__(self, scratch, name):
        self.scratch, self.name = scratch, name
        self.dir = os.path.join(scratch, "build", "mutants-" + name)
        self.configured = False
        self.killers = collections.defaultdict(list)  # file -> tests that caught its mutants
        self.timeout = TIMEOUT_FLOOR
        self.jobs = 1
        self.journal = None
        self.timed = False

    def configure(self):
        if self.configured:
            return
        args = ["cmake", "-S", self.scratch, "-B", self.dir, "-G", "Ninja", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                "-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF", "-DTALORVEX_BUILD_BENCH=OFF"]
        if self.name == "native":
            # The standard library checks its bounds: a mutant that writes
            # past an array stops the suite instead of passing by luck.
            args += ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS"]
        else:
            # The preset's own cache: the toolchain and the options it sets.
            args = ["cmake", "--preset", self.name, "-B", self.dir, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                    "-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF"]
        r = sh(args, cwd=self.scratch)
        if r.returncode != 0:
            sys.exit("cannot configure the %s build of the scratch copy:\n%s" % (self.name, r.stdout[-3000:]))
        self.configured = True

    def compiled_files(self):
        path = os.path.join(self.dir, "compile_commands.json")
        with open(path) as f:
            return {os.path.relpath(os.path.realpath(e["file"]), os.path.realpath(self.scratch)) for e in json.load(f)}

    def build(self):
        return self.build_log()[0]

    def build_log(self):
        r = sh(["cmake", "--build", self.dir])
        return r.returncode == 0, r.stdout

    def baseline(self):
        log("=== building the %s scratch build and timing its suite" % self.name)
        if not self.build():
            sys.exit("the unmutated %s build fails" % self.name)
        start = time.time()
        ok, failed = self.run_suite(None, timeout=1800)
        took = time.time() - start
        if not ok:
            # A busy machine can make a terminal test miss its deadline once.
            log("    the unmutated %s suite failed once (%s); trying it again" % (self.name, failed))
            ok, failed = self.run_suite(None, timeout=1800)
        if not ok:
            sys.exit("the unmutated %s suite fails (%s): fix that first" % (self.name, failed))
        self.timeout = max(TIMEOUT_FLOOR, int(3 * took) + 30)
        self.timed = True
        log("    the %s suite takes %.0f s unmutated" % (self.name, took))

    def gtest_program(self):
        """The GoogleTest program as ctest starts it (under its emulator,
        from its folder), without a test named: (command, folder), or None
        when the build has no such tests."""
        if not hasattr(self, "_gtest"):
            self._gtest = None
            r = sh(["ctest", "--test-dir", self.dir, "--show-only=json-v1"])
            for test in json.loads(r.stdout).get("tests", []) if r.returncode == 0 else []:
                command = test.get("command") or []
                if any(a.startswith("--gtest_filter=") for a in command):
                    folder = next((p["value"] for p in test.get("properties", [])
                                   if p.get("name") == "WORKING_DIRECTORY"), self.dir)
                    self._gtest = ([a for a in command if not a.startswith("--gtest_")], folder)
                    break
        return self._gtest

    def run_suite(self, only, timeout=None, env=None):
        """(passed, first failing test). only: the tests to run, by name
        (GoogleTest's names, and ctest's for its other tests); env: what to
        add to the environment."""
        timeout = timeout or self.timeout
        env = dict(os.environ, **(env or {}))
        names = only.split(":") if only else None
        try:
            if self.name == "native":
                cmd = ["tests/talorvex_tests", "--gtest_fail_fast", "--gtest_brief=1"]
                if only:
                    cmd.append("--gtest_filter=" + only)
                r = contained(cmd, timeout, memory=NATIVE_MEMORY, cwd=self.dir, env=env)
                m = re.search(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)
                if r.returncode != 0:
                    return False, m.group(1) if m else "the suite's exit status %d" % r.returncode
                return True, None
            # Under wine every start of a program costs a second or more: the
            # GoogleTest suite runs in one process rather than one per test,
            # then ctest runs the build's other tests (their names have no
            # dot).
            gtest = self.gtest_program()
            wanted = [n for n in names if "." in n] if names else None
            if gtest and (names is None or wanted):
                cmd = gtest[0] + ["--gtest_fail_fast", "--gtest_brief=1"]
                if wanted:
                    cmd.append("--gtest_filter=" + ":".join(wanted))
                r = contained(cmd, timeout, cwd=gtest[1], env=env)
                if r.returncode != 0:
                    m = re.search(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)
                    return False, m.group(1) if m else "the suite's exit status %d" % r.returncode
            others = [n for n in names if "." not in n] if names else None
            if names is not None and not others:
                return True, None
            cmd = ["ctest", "--test-dir", self.dir, "--stop-on-failure", "--timeout", str(timeout)]
            if others:
                cmd += ["-R", "^(" + "|".join(others) + ")$"]
            elif gtest:
                cmd += ["-E", "\\."]
            r = contained(cmd, timeout * 3, env=env)
            m = re.search(r"^\s*\d+ - (\S+) \(", r.stdout, re.M)
        except subprocess.TimeoutExpired:
            return False, "a hang (the suite ran past %d s)" % timeout
        if r.returncode == 0:
            return True, None
        return False, m.group(1) if m else "the suite's exit status %d" % r.returncode

    def judge(self, path, env=None):
        """Runs the suite on the build as it stands: the name of the test that
        caught the mutant, or None."""
        first = self.killers.get(path)
        if first:
            ok, failed = self.run_suite(":".join(first), env=env)
            if not ok:
                return failed
        ok, failed = self.run_suite(None, env=env)
        if ok:
            return None
        named = failed and names_a_test(failed)
        if named and failed not in self.killers[path]:
            self.killers[path].append(failed)
        return failed


def names_a_test(failure):
    """Whether a suite's failure, as run_suite gives it, is a test's name
    rather than a hang or ctest's own exit status."""
    return not failure.startswith(("a hang", "the suite's exit status"))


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


def describe(m, source):
    """The mutant's line before and after, as equivalents.py keys it."""
    ls = source.rfind(b"\n", 0, m.start) + 1
    le = source.find(b"\n", m.end)
    le = len(source) if le < 0 else le
    before = source[ls:le].decode()
    after = (source[ls:m.start] + m.text.encode() + source[m.end:le]).decode()
    return " ".join(before.split()), " ".join(after.split())


def judge_one(b, m, before, after, score, survivors, env=None):
    folder = m.path.split("/")[0]
    killer = b.judge(m.path, env)
    if killer:
        score[folder]["killed"] += 1
        log("caught   %s:%d %s  <- %s" % (m.path, m.line, m.kind, killer))
    else:
        score[folder]["SURVIVED"] += 1
        survivors.append((m, before, after))
        log("SURVIVED %s:%d %s\n- %s\n+ %s" % (m.path, m.line, m.kind, before, after))
    if b.journal:
        b.journal.record(m.path, before, after, killer)


def run_file(b, scratch, path, items, score, survivors, timing):
    """Every mutant of one file: as many as can share a schema build are run
    from it; the rest (a mutant in a constant expression, say, cannot stand
    behind a run-time choice) are built one at a time."""
    full = os.path.join(scratch, path)
    with open(full, "rb") as f:
        original = f.read()
    described = {id(m): (before, after) for m, (before, after) in items}
    pending = [m for m, _ in items]
    alone = []
    t0 = time.time()
    count = 0
    while pending:
        group, pending = schema.pick(pending)
        while group:
            numbered = {i + 1: m for i, m in enumerate(group)}
            text, lines = schema.write(original, numbered)
            with open(full, "wb") as f:
                f.write(text)
            ok, build_log = b.build_log()
            if not ok:
                bad = schema.culprits(build_log, path, lines)
                if bad is None:
                    alone += group
                    break
                alone += [numbered[n] for n in bad]
                group = [m for n, m in numbered.items() if n not in bad]
                continue
            passed, failed = b.run_suite(None, env={schema.VARIABLE: "0"})
            if not passed:
                log("    the schema of %s fails with no mutant chosen (%s): its mutants are built alone"
                    % (path, failed))
                alone += group
                break
            # One build serves every mutant of the schema, so their suites
            # can run side by side, one per core.
            with concurrent.futures.ThreadPoolExecutor(max_workers=b.jobs) as pool:
                list(pool.map(lambda nm: judge_one(b, nm[1], *described[id(nm[1])], score, survivors,
                                                   env={schema.VARIABLE: str(nm[0])}), numbered.items()))
            count += len(numbered)
            break
    with open(full, "wb") as f:
        f.write(original)
    timing[b.name][0] += count
    timing[b.name][1] += time.time() - t0
    return [(m, described[id(m)]) for m in alone]


def run_alone(b, scratch, path, items, score, survivors, timing):
    """Mutants of one file built one at a time; after every schema has run,
    as each of these costs a build of its own."""
    full = os.path.join(scratch, path)
    with open(full, "rb") as f:
        original = f.read()
    described = {id(m): d for m, d in items}
    t0 = time.time()
    count = 0
    for m in sorted((m for m, _ in items), key=lambda m: m.start):
        with open(full, "wb") as f:
            f.write(original[:m.start] + m.text.encode() + original[m.end:])
        if not b.build():
            score[path.split("/")[0]]["does not build"] += 1
            log("no build %s:%d %s" % (path, m.line, m.kind))
            continue
        judge_one(b, m, *described[id(m)], score, survivors)
        count += 1
    with open(full, "wb") as f:
        f.write(original)
    timing[b.name][0] += count
    timing[b.name][1] += time.time() - t0


def try_on(b, scratch, survivor, score, survivors):
    """A survivor of the native suite, built into another build (Windows, or
    the sanitizers') alone and judged by its suite; counted killed when that
    catches it."""
    m, before, after = survivor
    full = os.path.join(scratch, m.path)
    with open(full, "rb") as f:
        original = f.read()
    with open(full, "wb") as f:
        f.write(original[:m.start] + m.text.encode() + original[m.end:])
    try:
        killer = b.judge(m.path) if b.build() else None
        # The other builds' suites run beside the native ones, under wine or
        # the sanitizers: a test that failed once must fail again to count,
        # and a failure no test is named for (a hang, or ctest's own exit
        # status) must come again from the whole suite.
        if killer:
            if b.run_suite(killer if names_a_test(killer) else None)[0]:
                log("         %s:%d %s: %s failed once on the %s suite, then passed: not counted"
                    % (m.path, m.line, m.kind, killer, b.name))
                killer = None
    finally:
        with open(full, "wb") as f:
            f.write(original)
    if not killer:
        log("         %s:%d %s survives the %s suite too" % (m.path, m.line, m.kind, b.name))
        return
    folder = m.path.split("/")[0]
    score[folder]["SURVIVED"] -= 1
    score[folder]["killed"] += 1
    survivors.remove(survivor)
    log("caught   %s:%d %s  <- %s (%s)" % (m.path, m.line, m.kind, killer, b.name))
    if b.journal:
        b.journal.record(m.path, before, after, "%s (%s)" % (killer, b.name))


def try_all_on(b, scratch, candidates, score, survivors, timing):
    """try_on for each survivor given, on a configured build; the build is
    left as the code stands."""
    if not b.timed:
        b.baseline()
    t0 = time.time()
    for survivor in candidates:
        try_on(b, scratch, survivor, score, survivors)
    b.build()
    timing["%s, after native" % b.name][0] += len(candidates)
    timing["%s, after native" % b.name][1] += time.time() - t0


def main():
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
    a = p.parse_args()

    # Stopped from outside, the scratch copy is still removed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    root = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    started = time.time()
    scratch = tempfile.mkdtemp(prefix="talorvex-mutants-")
    try:
        copy_tree(root, scratch)
        builds = {n: Build(scratch, n) for n in ("native", "release-linux", "windows64", "sanitize")}
        # The native suite is light enough to run side by side; the others
        # start wine or whole ctest runs and keep one at a time.
        builds["native"].jobs = max(1, a.jobs)
        native = builds["native"]
        native.configure()
        native_files = native.compiled_files()
        builds["release-linux"].configure()
        release_files = builds["release-linux"].compiled_files()

        def home(rel):
            if rel in native_files or rel.endswith(".h"):
                return "native"
            return "release-linux" if rel in release_files else "windows64"

        def fallback_args(rel):
            args = ["-std=c++20", "-I" + scratch, "-I" + os.path.join(native.dir, "generated")]
            if home(rel) == "windows64":
                args += ["--target=x86_64-w64-mingw32", "-D_WIN32_WINNT=0x0A00"]
            return args

        log("=== reading the product code with clang")
        mutants, gen = generate.generate(scratch, FOLDERS, os.path.join(native.dir, "compile_commands.json"),
                                         fallback_args)
        generated = len(mutants)
        if a.only:
            mutants = [m for m in mutants if m.path.startswith(tuple(a.only))]
        if a.without:
            mutants = [m for m in mutants if not m.path.startswith(tuple(a.without))]
        if a.changed:
            lines = changed_lines(root, a.changed)
            mutants = [m for m in mutants if lines.get(m.path, set()) & set(range(m.line, m.line + 1 +
                                                                                   m.text.count("\n")))]
        known = equivalents.load(os.path.join(scratch, equivalents.LIST))
        described = [(m, describe(m, gen.source(m.path))) for m in mutants]
        once = equivalents.lines_once(gen.source)

        def listed(m, d):
            return (m.path,) + d in known and d[0] in once(m.path)

        equivalent = [(m, d) for m, d in described if listed(m, d)]
        todo = [(m, d) for m, d in described if not listed(m, d)]
        kept = journal.Journal(a.journal, head_commit(root)) if a.journal else None
        earlier = [(m, d) for m, d in todo if kept and kept.killed((m.path,) + d) and d[0] in once(m.path)]
        done = {id(m) for m, _ in earlier}
        todo = [(m, d) for m, d in todo if id(m) not in done]
        if a.sample and a.sample < len(todo):
            todo = sorted(random.Random(a.seed).sample(todo, a.sample), key=lambda x: (x[0].path, x[0].start))
        log("=== %d mutants generated from the product code; %d chosen, %d of them known equivalent"
            % (generated, len(todo) + len(equivalent) + len(earlier), len(equivalent)))
        if earlier:
            log("=== %d of them killed in an earlier run, as %s has it: not run again" % (len(earlier), a.journal))
        score = collections.defaultdict(collections.Counter)
        for m, _ in equivalent:
            score[m.path.split("/")[0]]["equivalent"] += 1
        for m, _ in earlier:
            score[m.path.split("/")[0]]["killed earlier"] += 1
        if a.list:
            for m, (before, after) in todo:
                log("%s:%d %s\n- %s\n+ %s" % (m.path, m.line, m.kind, before, after))
            # Where the journal leaves each folder: a mutant it never judged
            # is new, or did not build (the journal keeps no such verdict).
            for m, d in todo:
                # A line that stands twice is run again each time, killed or not.
                verdict = kept.seen.get((m.path,) + d, "") if kept else ""
                score[m.path.split("/")[0]]["killed earlier" if verdict else "survived" if verdict is None
                                            else "not judged"] += 1
            log("=== per folder: chosen, killed in the journal, equivalent, survived when last run, never judged")
            for folder in sorted(score):
                f = score[folder]
                log("%-7s %5d  killed %5d  equivalent %4d  survived %4d  never judged %4d" % (
                    folder, sum(f.values()), f["killed earlier"], f["equivalent"], f["survived"], f["not judged"]))
            return 0

        for b in builds.values():
            b.journal = kept
        by_file = collections.defaultdict(list)
        for m, d in todo:
            by_file[m.path].append((m, d))
        survivors = []
        timing = collections.defaultdict(lambda: [0, 0.0])
        for name in ("native", "release-linux", "windows64"):
            files = [f for f in sorted(by_file) if home(f) == name]
            if not files:
                continue
            b = builds[name]
            b.configure()
            b.baseline()
            alone = {path: run_file(b, scratch, path, by_file[path], score, survivors, timing) for path in files}
            for path in files:
                if alone[path]:
                    run_alone(b, scratch, path, alone[path], score, survivors, timing)
            b.build()
        # A file both systems compile may hold what only Windows runs (its
        # console's reader, say): a mutant there that the native suite
        # misses is tried on the Windows suite before it counts as a survivor.
        both = [s for s in survivors if home(s[0].path) == "native" and not s[0].path.endswith(".h")]
        windows = builds["windows64"]
        if both:
            windows.configure()
            compiled = windows.compiled_files()
            both = [s for s in both if s[0].path in compiled]
        if both:
            try_all_on(windows, scratch, both, score, survivors, timing)
        # A survivor may leave memory unfreed (a statement dropped), or read or
        # write past a plain array, where the library's bounds checks do not
        # reach (a loop's bound moved): only the sanitizers' suite sees that,
        # so every native survivor left is tried there.
        rest = [s for s in survivors if home(s[0].path) == "native"]
        if rest:
            builds["sanitize"].configure()
            try_all_on(builds["sanitize"], scratch, rest, score, survivors, timing)
        log("=== per folder (generated here: %d chosen of %d)"
            % (len(todo) + len(equivalent) + len(earlier), generated))
        for folder in sorted(score):
            s = score[folder]
            log("%-7s killed %4d (and %d earlier)  survived %4d  equivalent %4d  does not build %4d" % (
                folder, s["killed"], s["killed earlier"], s["SURVIVED"], s["equivalent"], s["does not build"]))
        for name, (count, seconds) in timing.items():
            log("%s: %d mutants run in %.0f s, %.1f s each" % (name, count, seconds, seconds / max(count, 1)))
        log("=== %d survivors, in %.0f s" % (len(survivors), time.time() - started))
        if survivors:
            log("Each survivor ends as a test of behaviour that kills it, or in %s with its reason."
                % equivalents.LIST)
        return 1 if survivors else 0
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
