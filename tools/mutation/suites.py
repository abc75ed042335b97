"""The builds of the scratch copy that judge mutants, and how their suites
run: each in a process group of its own, its output in a file, stopped with
everything it started when it runs too long.
  native         the fast native suite, for every file the native build has:
                 built at -O1 with the standard library's bounds checks and
                 UndefinedBehaviorSanitizer's checks, each a trap
  no-libedit     the same without the line editor (TALORVEX_LINE_EDITING
                 off), for the lines only such a build compiles
  release-linux  the release build's tests, for release-only files
  x86-32         the 32-bit Linux suite under qemu-i386
  windows64      the 64-bit Windows suite under wine, console test included,
                 for Windows-only files
  sanitize       the AddressSanitizer and UndefinedBehaviorSanitizer suite
                 (a Debug build), where native survivors are tried again
"""
import collections
import itertools
import json
import os
import re
import resource
import signal
import subprocess
import tempfile
import time

# A suite is stopped as a hang at three times its unmutated time and half a
# minute more, and never sooner than this: a hanging mutant costs this long.
TIMEOUT_FLOOR = 60
# The native suite and what it starts need far less; a mutant that
# allocates without end stops here instead of taking the machine's memory.
NATIVE_MEMORY = 4 << 30
# The native builds at -O1, where the optimiser does not yet fold away what
# undefined behaviour a mutant brings, and with UndefinedBehaviorSanitizer's
# checks compiled in as traps (no run-time library): a signed overflow, a
# shift too far, a bad array index, a double converted to an integer it
# does not fit or a function that ends without its
# return stops the suite. The standard library checks its bounds, so a
# mutant that writes past a container stops the suite too.
NATIVE_FLAGS = ["-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG",
                "-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -fsanitize=undefined,float-cast-overflow -fno-sanitize=vptr "
                "-fsanitize-undefined-trap-on-error"]
# Builds configured by hand rather than from a preset, and what they add.
OWN_CONFIGURATIONS = {"native": [], "no-libedit": ["-DTALORVEX_LIBEDIT_INCLUDE="]}


class Unavailable(Exception):
    """A build of the scratch copy that cannot be configured, built or run
    unmutated: the reason."""


def log(*args):
    print(*args, flush=True)


def sh(cmd, **kw):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kw)


_suites = itertools.count()


def stop_marked(mark):
    """Stops every process whose environment holds the suite's mark. A wine
    server the suite started goes too, with every program of its prefix:
    left running, it would outlive the background programs (services.exe and
    the like) stopped here, and the next suite's first program would start
    them again holding that test's output, which ctest then waits on until
    the suite is stopped as a hang. Suites under wine run one at a time, so
    no other suite's programs are on that server."""
    wanted = ("TALORVEX_MUTANT_SUITE=" + mark).encode()
    marked, prefixes = [], set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/environ" % pid, "rb") as f:
                environment = f.read().split(b"\0")
            if wanted not in environment:
                continue
            with open("/proc/%s/comm" % pid) as f:
                if f.read().startswith("wineserver"):
                    prefixes.update(v[len(b"WINEPREFIX="):].decode() for v in environment
                                    if v.startswith(b"WINEPREFIX="))
            marked.append(int(pid))
        except (OSError, ValueError):
            pass  # gone already, or not ours to read
    for prefix in prefixes:
        # The server ends its programs first, and saves the prefix's registry.
        try:
            subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=prefix), timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except (OSError, subprocess.TimeoutExpired):
            pass
    for pid in marked:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass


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


def names_a_test(failure):
    """Whether a suite's failure, as run_suite gives it, is a test's name
    rather than a hang or ctest's own exit status."""
    return not failure.startswith(("a hang", "the suite's exit status"))


def _first_failed(r):
    """The first test a GoogleTest program's output names as failed (without
    the comma it prints after a parameterised test's name), or its exit
    status where it names none."""
    m = re.search(r"^\[  FAILED  \] ([^\s,]+)", r.stdout, re.M)
    return m.group(1) if m else _status(r.returncode)


def _status(returncode):
    if returncode == -signal.SIGILL:
        return "the suite's exit status %d (a trap: undefined behaviour)" % returncode
    return "the suite's exit status %d" % returncode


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
        self._files = None

    @property
    def direct(self):
        """Whether the suite is the native GoogleTest program, run as it is."""
        return self.name in OWN_CONFIGURATIONS

    def configure(self):
        if self.configured:
            return
        if self.direct:
            args = ["cmake", "-S", self.scratch, "-B", self.dir, "-G", "Ninja", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                    "-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF", "-DTALORVEX_BUILD_BENCH=OFF"]
            args += NATIVE_FLAGS + OWN_CONFIGURATIONS[self.name]
        else:
            # The preset's own cache: the toolchain and the options it sets.
            args = ["cmake", "--preset", self.name, "-B", self.dir, "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                    "-DCMAKE_COMPILE_WARNING_AS_ERROR=OFF"]
        r = sh(args, cwd=self.scratch)
        if r.returncode != 0:
            raise Unavailable("cannot configure the %s build of the scratch copy:\n%s" % (self.name, r.stdout[-3000:]))
        self.configured = True

    def compile_db(self):
        self.configure()
        return os.path.join(self.dir, "compile_commands.json")

    def compiled_files(self):
        if self._files is None:
            with open(self.compile_db()) as f:
                self._files = {os.path.relpath(os.path.realpath(e["file"]), os.path.realpath(self.scratch))
                               for e in json.load(f)}
        return self._files

    def build(self):
        return self.build_log()[0]

    def build_log(self):
        r = sh(["cmake", "--build", self.dir])
        return r.returncode == 0, r.stdout

    def baseline(self):
        log("=== building the %s scratch build and timing its suite" % self.name)
        if not self.build():
            raise Unavailable("the unmutated %s build fails" % self.name)
        start = time.time()
        ok, failed = self.run_suite(None, timeout=1800)
        took = time.time() - start
        if not ok:
            # A busy machine can make a terminal test miss its deadline once.
            log("    the unmutated %s suite failed once (%s); trying it again" % (self.name, failed))
            ok, failed = self.run_suite(None, timeout=1800)
        if not ok:
            raise Unavailable("the unmutated %s suite fails (%s): fix that first" % (self.name, failed))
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
        try:
            if self.direct:
                return self._run_direct(only, timeout, env)
            return self._run_with_ctest(only.split(":") if only else None, timeout, env)
        except subprocess.TimeoutExpired:
            return False, "a hang (the suite ran past %d s)" % timeout

    def _run_direct(self, only, timeout, env):
        cmd = ["tests/talorvex_tests", "--gtest_fail_fast", "--gtest_brief=1"]
        if only:
            cmd.append("--gtest_filter=" + only)
        r = contained(cmd, timeout, memory=NATIVE_MEMORY, cwd=self.dir, env=env)
        if r.returncode != 0:
            return False, _first_failed(r)
        return True, None

    def _run_with_ctest(self, names, timeout, env):
        # Under wine or qemu every start of a program costs a second or more:
        # the GoogleTest suite runs in one process rather than one per test,
        # then ctest runs the build's other tests (their names have no dot).
        gtest = self.gtest_program()
        wanted = [n for n in names if "." in n] if names else None
        if gtest and (names is None or wanted):
            cmd = gtest[0] + ["--gtest_fail_fast", "--gtest_brief=1"]
            if wanted:
                cmd.append("--gtest_filter=" + ":".join(wanted))
            r = contained(cmd, timeout, cwd=gtest[1], env=env)
            if r.returncode != 0:
                return False, _first_failed(r)
        others = [n for n in names if "." not in n] if names else None
        if names is not None and not others:
            return True, None
        cmd = ["ctest", "--test-dir", self.dir, "--stop-on-failure", "--timeout", str(timeout)]
        if others:
            cmd += ["-R", "^(" + "|".join(others) + ")$"]
        elif gtest:
            cmd += ["-E", "\\."]
        r = contained(cmd, timeout * 3, env=env)
        if r.returncode == 0:
            return True, None
        m = re.search(r"^\s*\d+ - (\S+) \(", r.stdout, re.M)
        return False, m.group(1) if m else _status(r.returncode)

    def judge(self, path, env=None):
        """Runs the suite on the build as it stands: the name of the test that
        caught the mutant, or None."""
        first = self.killers.get(path)
        if first:
            ok, failed = self.run_suite(":".join(first), env=env)
            if not ok and self.again(failed, env):
                return failed
        ok, failed = self.run_suite(None, env=env)
        if ok or not self.again(failed, env):
            return None
        if names_a_test(failed) and failed not in self.killers[path]:
            self.killers[path].append(failed)
        return failed

    def again(self, failed, env):
        """Whether a test that failed with the mutant in fails again, run on
        its own: a busy machine can fail a terminal test once, and a mutant
        is caught only by a failure that comes back. (A hang or a crash of
        the whole suite is not run twice: it costs the suite's whole time.)"""
        if not names_a_test(failed):
            return True
        ok, _ = self.run_suite(failed, env=env)
        if ok:
            log("    %s failed once and passed on its own: no catch" % failed)
        return not ok
