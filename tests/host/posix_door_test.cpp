// The door to POSIX through its table of system calls: calls made to fail
// with the errors the door handles and others, to come back short or be
// broken off by a signal, the clock played by the test. What a person would
// see is checked where the door's callers put a failure into words. (Stoppable
// work's keys and terminal, played the same way: tests/ctrl_c/stoppable_work_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "chat/visible_trace.h"
#include "host/module_loader.h"
#include "host/platform.h"
#include "host/posix_calls.h"
#include "host/stdout_redirect.h"
#include "tests/support/input_closed.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/posix_door_script.h"

namespace talorvex::host {
namespace {

// Fails as the script says, or calls the system's own.
int scriptedOpen(const char* path, int flags, mode_t mode) {
    const int error = g_script.nextFailure("open");
    return error != 0 ? (errno = error, -1) : g_system.open(path, flags, mode);
}
int scriptedDup(int descriptor) {
    const int error = g_script.nextFailure("dup");
    return error != 0 ? (errno = error, -1) : g_system.dup(descriptor);
}
int scriptedDup2(int source, int target) {
    const int error = g_script.nextFailure("dup2");
    return error != 0 ? (errno = error, -1) : g_system.dup2(source, target);
}
int scriptedFstat(int descriptor, struct stat* status) {
    const int error = g_script.nextFailure("fstat");
    return error != 0 ? (errno = error, -1) : g_system.fstat(descriptor, status);
}
ssize_t scriptedRead(int descriptor, void* into, std::size_t size) {
    const int error = g_script.nextFailure("read");
    return error != 0 ? (errno = error, -1) : g_system.read(descriptor, into, g_script.pieceOf(size));
}
ssize_t scriptedWrite(int descriptor, const void* from, std::size_t size) {
    const int error = g_script.nextFailure("write");
    return error != 0 ? (errno = error, -1) : g_system.write(descriptor, from, g_script.pieceOf(size));
}

// The lowest descriptor free: the same afterwards when nothing was left open.
int lowestFreeDescriptor() {
    const int probe = g_system.dup(0);
    g_system.close(probe);
    return probe;
}

TEST_F(PosixDoorTest, WritesAndReadsBrokenOffOrTakenInPiecesCarryEverything) {
    const std::string text = "a line the system takes three bytes at a time\n";
    int ends[2];
    ASSERT_EQ(g_system.pipe(ends), 0);
    g_script.failures = {{"write", {EINTR, EINTR}}, {"read", {EINTR}}};
    g_script.piece = 3;
    const Replaced write(posixCalls(), &PosixCalls::write, scriptedWrite);
    const Replaced read(posixCalls(), &PosixCalls::read, scriptedRead);
    EXPECT_TRUE(writeAll(ends[1], text));
    g_system.close(ends[1]);
    std::string carried;
    char piece[64];
    for (long count; (count = readDescriptor(ends[0], piece, sizeof piece)) > 0;) {
        carried.append(piece, static_cast<std::size_t>(count));
    }
    g_system.close(ends[0]);
    EXPECT_EQ(carried, text);
}

TEST_F(PosixDoorTest, AFailedWriteSaysWhetherItsReaderIsGone) {
    const Replaced write(posixCalls(), &PosixCalls::write, scriptedWrite);
    const int nowhere = g_system.open("/dev/null", O_WRONLY, 0);
    for (const auto& [error, gone] : std::vector<std::pair<int, bool>>{{EPIPE, true}, {ENOSPC, false}, {EIO, false}}) {
        g_script.failures["write"] = {error};
        EXPECT_FALSE(writeAll(nowhere, "x")) << std::strerror(error);
        EXPECT_EQ(readerGone(stdout), gone) << std::strerror(error);
    }
    g_system.close(nowhere);
    // A write that takes nothing ends the writing rather than looping.
    const Replaced takesNothing(
        posixCalls(), &PosixCalls::write, +[](int, const void*, std::size_t) -> ssize_t { return 0; });
    EXPECT_FALSE(writeAll(1, "x"));
}

// The trace file, as the terminal host asks for it: what the system refuses
// is named with the file and the system's reason, standard output stays
// where it went, and nothing is left open.
TEST_F(PosixDoorTest, ATraceFileThatCannotBeHadSaysWhyAndLeavesNothingOpen) {
    const std::string path = testing::ownTempFile("trace.txt");
    struct Case {
        const char* what;
        std::map<std::string, std::vector<int>> failures;
        std::string error;  // empty: the redirect is made
    };
    const Case cases[] = {
        {"no permission", {{"open", {EACCES}}}, "cannot open " + path + ": Permission denied"},
        {"descriptors used up", {{"open", {EMFILE}}}, "cannot open " + path + ": Too many open files"},
        {"an open broken off", {{"open", {EINTR, EINTR}}}, ""},
        {"no copy of standard output",
         {{"dup", {EMFILE}}},
         "cannot redirect standard output to " + path + ": Too many open files"},
        {"standard output not moved",
         {{"dup2", {EBUSY}}},
         "cannot redirect standard output to " + path + ": Device or resource busy"},
        {"a move broken off", {{"dup2", {EINTR}}}, ""},
    };
    const Replaced open(posixCalls(), &PosixCalls::open, scriptedOpen);
    const Replaced dup(posixCalls(), &PosixCalls::dup, scriptedDup);
    const Replaced dup2(posixCalls(), &PosixCalls::dup2, scriptedDup2);
    for (const Case& c : cases) {
        g_script.failures = c.failures;
        std::fflush(stdout);
        const int freeBefore = lowestFreeDescriptor();
        std::string error;
        auto redirect = StdoutRedirect::toFile(path, error);
        EXPECT_EQ(redirect == nullptr, !c.error.empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        if (redirect != nullptr) {
            std::printf("reached the trace\n");
            redirect->restore();
            EXPECT_EQ(testing::readFile(path), "reached the trace\n") << c.what;
        }
        EXPECT_EQ(lowestFreeDescriptor(), freeBefore) << c.what;
    }

    // The program's own output as the trace is shared with it: a copy, or
    // the reason there is none. A file of its own is the trace's alone.
    g_script.failures = {{"dup", {EMFILE}}};
    std::string error;
    EXPECT_EQ(openOutputFile("/dev/stdout", error).descriptor, -1);
    EXPECT_EQ(error, "cannot write to /dev/stdout: Too many open files");
    // A reason is given only for what failed, though what opened is
    // descriptor 0 (standard input closed).
    const int keptInput = g_system.dup(0);
    for (const bool inputClosed : {false, true}) {
        SCOPED_TRACE(inputClosed ? "standard input closed" : "standard input open");
        if (inputClosed) {
            g_system.close(0);
        }
        error.clear();
        const OutputFile own = openOutputFile("/dev/stdout", error);
        EXPECT_GE(own.descriptor, 0);
        EXPECT_TRUE(own.shared);
        closeDescriptor(own.descriptor);
        const OutputFile file = openOutputFile(path, error);
        EXPECT_GE(file.descriptor, 0);
        EXPECT_FALSE(file.shared);
        closeDescriptor(file.descriptor);
        EXPECT_EQ(error, "");
    }
    g_system.dup2(keptInput, 0);
    g_system.close(keptInput);
}

// A pause of the trace that the system refuses leaves the trace going
// where it went, and nothing open.
TEST_F(PosixDoorTest, APauseTheSystemRefusesLeavesTheTraceAsItWas) {
    const std::string path = testing::ownTempFile("trace.txt");
    const Replaced open(posixCalls(), &PosixCalls::open, scriptedOpen);
    const Replaced dup(posixCalls(), &PosixCalls::dup, scriptedDup);
    const Replaced dup2(posixCalls(), &PosixCalls::dup2, scriptedDup2);
    std::fflush(stdout);
    std::string error;
    auto redirect = StdoutRedirect::toFile(path, error);
    ASSERT_NE(redirect, nullptr) << error;
    const std::map<std::string, std::vector<int>> refusals[] = {
        {{"open", {EMFILE}}}, {{"dup", {EMFILE}}}, {{"dup2", {EBUSY}}}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.begin()->first);
        g_script.failures = refusal;
        const int freeBefore = lowestFreeDescriptor();
        EXPECT_FALSE(redirect->pause());
        std::printf("%s still traced\n", refusal.begin()->first.c_str());
        EXPECT_EQ(lowestFreeDescriptor(), freeBefore);
    }
    redirect->restore();
    EXPECT_EQ(testing::readFile(path), "open still traced\ndup still traced\ndup2 still traced\n");
}

// What the chat needs beside the trace file, refused by the system: a pipe
// to show the trace on a terminal through, a stream for the transcript,
// the loader's words. Each is said, and nothing is left open.
TEST_F(PosixDoorTest, WhatTheChatNeedsBesideTheTraceIsNamedWhenRefused) {
    const Replaced pipe(
        posixCalls(), &PosixCalls::pipe, +[](int*) {
            errno = EMFILE;
            return -1;
        });
    const int freeBefore = lowestFreeDescriptor();
    std::string error;
    EXPECT_EQ(chat::VisibleTrace::start(g_system.dup(2), "/dev/tty", error), nullptr);
    EXPECT_EQ(error, "cannot show the trace on /dev/tty: Too many open files");
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);

    const Replaced fdopen(
        posixCalls(), &PosixCalls::fdopen, +[](int, const char*) -> std::FILE* {
            errno = ENOMEM;
            return nullptr;
        });
    const std::string path = testing::ownTempFile("trace.txt");
    auto redirect = StdoutRedirect::toFile(path, error);
    ASSERT_NE(redirect, nullptr) << error;
    EXPECT_EQ(redirect->openOriginal(), nullptr);
    redirect->restore();
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore);

    const Replaced dlerror(
        posixCalls(), &PosixCalls::dlerror, +[]() -> char* { return nullptr; });
    EXPECT_EQ(lastLibraryError(), "unknown reason");
}

// The module's file is read before it is loaded, to name a wrong one. Read
// in pieces or broken off, it is read whole; a file that cannot be read or
// measured tells nothing, and the loader has the last word.
TEST_F(PosixDoorTest, AModuleFileIsReadWholeOrLeftToTheLoader) {
    const std::string module = testing::readFile(TALORVEX_MODULE_PATH);
    const Replaced open(posixCalls(), &PosixCalls::open, scriptedOpen);
    const Replaced fstat(posixCalls(), &PosixCalls::fstat, scriptedFstat);
    const Replaced read(posixCalls(), &PosixCalls::read, scriptedRead);
    const int freeBefore = lowestFreeDescriptor();

    g_script.failures = {{"open", {EINTR}}, {"read", {EINTR, EINTR}}};
    g_script.piece = 100;
    const auto whole = readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->bytes, module.substr(0, kModuleHeaderBytes));
    EXPECT_EQ(whole->size, module.size());
    EXPECT_FALSE(whole->folder);
    g_script.piece = 0;

    // With standard input closed the file opens as descriptor 0, and is
    // read all the same.
    const auto onZero =
        testing::withInputClosed(g_system, [] { return readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes); });
    ASSERT_TRUE(onZero.has_value());
    EXPECT_EQ(onZero->bytes, module.substr(0, kModuleHeaderBytes));

    for (const auto& [entry, error] :
         std::vector<std::pair<std::string, int>>{{"open", ENOENT}, {"fstat", EIO}, {"read", EIO}}) {
        g_script.failures = {{entry, {error}}};
        EXPECT_FALSE(readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes).has_value()) << entry;
    }
    // A read that fails after some bytes: what was read is no module's
    // whole start either.
    g_script.piece = 1000;
    g_script.failures = {{"read", {0, EIO}}};
    EXPECT_FALSE(readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes).has_value());
    g_script.piece = 0;
    // A start that came whole in one read is read no further: a read past
    // what is needed could only fail, and lose a good start.
    g_script.failures = {{"read", {0, EIO}}};
    EXPECT_TRUE(readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes).has_value());
    EXPECT_EQ(lowestFreeDescriptor(), freeBefore) << "a file read, or not, is closed";

    // Left to the loader, the module loads: it is no empty file.
    g_script.failures = {{"read", {EIO}}};
    std::string error;
    EXPECT_NE(LoadedModule::open(TALORVEX_MODULE_PATH, error), nullptr) << error;
}

// The test's clock moves only when the door sleeps.
std::chrono::steady_clock::time_point g_now;
std::chrono::milliseconds g_slept;
std::chrono::milliseconds g_overslept;  // what each sleep takes beyond its length
// What the pipe's count of unread bytes answers, look by look; the last
// answer stands from then on. -1: the count cannot be asked.
std::vector<int> g_unread;
std::size_t g_looks;

TEST_F(PosixDoorTest, ThePromptWaitsForThePipesReaderUntilItTookAllOrAtMostAMoment) {
    struct Case {
        const char* what;
        mode_t kind;
        std::vector<int> unread;
        std::chrono::milliseconds waited;
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        // After the reader took everything, a moment to show it.
        {"taken at once", S_IFIFO, {0}, milliseconds(10)},
        {"taken after three looks", S_IFIFO, {9, 9, 9, 0}, milliseconds(3 * 2 + 10)},
        {"a last byte taken after a look", S_IFIFO, {1, 0}, milliseconds(2 + 10)},
        {"never taken", S_IFIFO, {9}, milliseconds(300 + 10)},
        {"a count that can no longer be asked", S_IFIFO, {9, -1}, milliseconds(2 + 10)},
        {"a count never asked", S_IFIFO, {-1}, milliseconds(10)},
        {"a file, not a pipe", S_IFREG, {9}, milliseconds(0)},
    };
    const Replaced now(
        posixCalls(), &PosixCalls::now, +[] { return g_now; });
    const Replaced sleep(
        posixCalls(), &PosixCalls::sleep, +[](std::chrono::milliseconds length) {
            g_now += length + g_overslept;
            g_slept += length;
        });
    const Replaced unread(
        posixCalls(), &PosixCalls::unreadBytes, +[](int, int* count) {
            const int answer = g_unread[std::min(g_looks++, g_unread.size() - 1)];
            *count = std::max(answer, 0);
            return answer < 0 ? -1 : 0;
        });
    static mode_t kind;
    const Replaced fstat(
        posixCalls(), &PosixCalls::fstat, +[](int, struct stat* status) {
            *status = {};
            status->st_mode = kind | 0600;
            return 0;
        });
    for (const Case& c : cases) {
        kind = c.kind;
        g_unread = c.unread;
        g_looks = 0;
        g_slept = milliseconds(0);
        waitUntilPipeRead(stdout);
        EXPECT_EQ(g_slept.count(), c.waited.count()) << c.what;
    }
    // On a loaded machine each sleep of 2 ms takes 13: a reader that never
    // takes its bytes is still looked for until 300 ms have passed (the
    // 24th sleep ends at 312 ms), then the moment to show them.
    g_overslept = milliseconds(11);
    kind = S_IFIFO;
    g_unread = {9};
    g_looks = 0;
    waitUntilPipeRead(stdout);
    EXPECT_EQ(g_looks, 25u);
    g_overslept = milliseconds(0);
    // A pipe whose kind cannot be asked is not waited for.
    const Replaced fstatFails(posixCalls(), &PosixCalls::fstat, scriptedFstat);
    g_script.failures = {{"fstat", {EBADF}}};
    g_slept = milliseconds(0);
    waitUntilPipeRead(stdout);
    EXPECT_EQ(g_slept.count(), 0);
}

// The door's own pause lasts at least its length by the door's own clock:
// the prompt's wait looks at the pipe again after a pause, not in a spin.
TEST_F(PosixDoorTest, TheDoorsPauseLastsAtLeastItsLength) {
    const auto before = posixCalls().now();
    posixCalls().sleep(std::chrono::milliseconds(20));
    EXPECT_GE(posixCalls().now() - before, std::chrono::milliseconds(20));
}

TEST_F(PosixDoorTest, WhatTheSystemCannotTellIsUnknown) {
    {
        const Replaced windowSize(
            posixCalls(), &PosixCalls::windowSize, +[](int, winsize* size) {
                size->ws_col = 77;
                return 0;
            });
        EXPECT_EQ(terminalColumns(stdout), 77);
    }
    const Replaced windowSize(
        posixCalls(), &PosixCalls::windowSize, +[](int, winsize* size) {
            size->ws_col = 77;
            errno = ENOTTY;
            return -1;
        });
    EXPECT_EQ(terminalColumns(stdout), 0);

    // The program's own path names its folder; a path the system cannot
    // give, or gives cut at the buffer's end, names none.
    static std::string given;
    const Replaced readlink(
        posixCalls(), &PosixCalls::readlink, +[](const char*, char* into, std::size_t size) {
            if (given.empty()) {
                errno = EACCES;
                return ssize_t{-1};
            }
            const std::size_t length = std::min(given.size(), size);
            std::memcpy(into, given.data(), length);
            return static_cast<ssize_t>(length);
        });
    given = "/opt/dés 你好/talorvex-chat";
    EXPECT_EQ(programFolder(), "/opt/dés 你好/");
    given = "/";
    EXPECT_EQ(programFolder(), "/");
    given = "";
    EXPECT_EQ(programFolder(), "");
    given = "/" + std::string(PATH_MAX, 'd');
    EXPECT_EQ(programFolder(), "");
}

// Files are the same only where both the device and the file on it are:
// the roots of /proc and /sys, say, are file 1 each, on devices of their own.
TEST_F(PosixDoorTest, AFileIsNamedTheSameOnlyOnTheSameDevice) {
    static const auto place = [](const char* path, struct stat* status) {
        *status = {};
        status->st_ino = 1;
        status->st_dev = std::string_view(path).ends_with("sys") ? 21 : 20;
        return 0;
    };
    const Replaced stat(
        posixCalls(), &PosixCalls::stat, +[](const char* path, struct stat* status) { return place(path, status); });
    const Replaced fstat(
        posixCalls(), &PosixCalls::fstat, +[](int, struct stat* status) { return place("/proc", status); });
    EXPECT_TRUE(sameFile("/proc", "/proc"));
    EXPECT_FALSE(sameFile("/proc", "/sys"));
    EXPECT_TRUE(namesFileOf("/proc", 3));
    EXPECT_FALSE(namesFileOf("/sys", 3));
}

// The descriptors given to close, dup2 and fdopen, call by call.
std::vector<int> g_handedOver;

// A redirect whose copies or null device could not be had, or that is
// restored twice, calls the system only with descriptors it holds.
TEST_F(PosixDoorTest, ARedirectCallsTheSystemOnlyWithDescriptorsItHolds) {
    const Replaced open(posixCalls(), &PosixCalls::open, scriptedOpen);
    const Replaced dup(posixCalls(), &PosixCalls::dup, scriptedDup);
    const Replaced close(
        posixCalls(), &PosixCalls::close, +[](int descriptor) {
            g_handedOver.push_back(descriptor);
            return g_system.close(descriptor);
        });
    const Replaced dup2(
        posixCalls(), &PosixCalls::dup2, +[](int source, int target) {
            g_handedOver.push_back(source);
            return g_system.dup2(source, target);
        });
    const Replaced fdopen(
        posixCalls(), &PosixCalls::fdopen, +[](int descriptor, const char* mode) {
            g_handedOver.push_back(descriptor);
            return g_system.fdopen(descriptor, mode);
        });
    const std::string path = testing::ownTempFile("trace.txt");
    std::string error;
    g_handedOver.clear();
    g_script.failures = {{"dup", {EMFILE}}};
    EXPECT_EQ(StdoutRedirect::toFile(path, error), nullptr);
    EXPECT_EQ(std::count(g_handedOver.begin(), g_handedOver.end(), -1), 0) << "no copy of standard output";

    // Standard output goes to the trace file meanwhile: what is seen is
    // checked once it is back.
    auto redirect = StdoutRedirect::toFile(path, error);
    ASSERT_NE(redirect, nullptr) << error;
    g_handedOver.clear();
    g_script.failures = {{"dup", {EMFILE}}};
    const bool noOriginal = redirect->openOriginal() == nullptr;
    const auto handedNoCopy = std::count(g_handedOver.begin(), g_handedOver.end(), -1);
    g_handedOver.clear();
    g_script.failures = {{"open", {EMFILE}}};
    const bool paused = redirect->pause();
    const auto handedNoNullDevice = std::count(g_handedOver.begin(), g_handedOver.end(), -1);
    redirect->restore();
    g_handedOver.clear();
    redirect->restore();
    EXPECT_TRUE(noOriginal);
    EXPECT_EQ(handedNoCopy, 0) << "no copy of the original";
    EXPECT_FALSE(paused);
    EXPECT_EQ(handedNoNullDevice, 0) << "a pause without the null device";
    EXPECT_TRUE(g_handedOver.empty()) << "restored again";
}

// What a pipe holds now, without waiting for more.
std::string waitingIn(int readEnd) {
    std::string held;
    char piece[256];
    for (ssize_t count; (count = g_system.read(readEnd, piece, sizeof piece)) > 0;) {
        held.append(piece, static_cast<std::size_t>(count));
    }
    return held;
}

// A pipe whose read end never waits.
void makeQuietPipe(int ends[2]) {
    ASSERT_EQ(g_system.pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
}

// The chat's own stream (its transcript, the trace's terminal) passes each
// line on as it ends, and keeps a line being written until it does.
TEST_F(PosixDoorTest, TheChatsStreamPassesEachLineOnAsItEnds) {
    int ends[2];
    makeQuietPipe(ends);
    std::FILE* stream = openStream(ends[1]);
    ASSERT_NE(stream, nullptr);
    writeText(stream, "a line\nhalf");
    EXPECT_EQ(waitingIn(ends[0]), "a line\n");
    std::fclose(stream);
    EXPECT_EQ(waitingIn(ends[0]), "half");
    g_system.close(ends[0]);
}

// The chat's copy of standard output, once the trace is sent elsewhere,
// passes each line on as it ends; where the trace goes to that same output,
// it writes at once, so that the two reach it in the order they are written.
TEST_F(PosixDoorTest, TheChatsCopyOfStandardOutputWaitsForLinesOnlyWhereTheTraceGoesElsewhere) {
    std::fflush(stdout);
    const int kept = g_system.dup(1);
    ASSERT_GE(kept, 0);
    int ends[2];
    makeQuietPipe(ends);
    const struct {
        const char* what;
        bool shared;
        bool givenAlone;  // as a bare descriptor: the trace's own
        const char* passedOn;
    } rows[] = {{"elsewhere", false, false, "a line\n"},
                {"to that output", true, false, "a line\nhalf"},
                {"a descriptor given alone", false, true, "a line\n"}};
    for (const auto& row : rows) {
        g_system.dup2(ends[1], 1);
        const int target = row.shared ? g_system.dup(ends[1]) : g_system.open("/dev/null", O_WRONLY, 0);
        std::string error;
        auto redirect = row.givenAlone ? StdoutRedirect::toDescriptor(target, "the trace", error)
                                       : StdoutRedirect::toOutput(OutputFile{target, row.shared}, "the trace", error);
        std::FILE* chat = redirect != nullptr ? redirect->openOriginal() : nullptr;
        std::string passedOn;
        if (chat != nullptr) {
            std::fputs("a line\nhalf", chat);
            passedOn = waitingIn(ends[0]);
            std::fclose(chat);
        }
        redirect.reset();
        std::fflush(stdout);
        g_system.dup2(kept, 1);
        waitingIn(ends[0]);
        // Checked with standard output back, where a failure is shown.
        EXPECT_EQ(passedOn, row.passedOn) << row.what;
    }
    g_system.close(ends[0]);
    g_system.close(ends[1]);
    g_system.close(kept);
}

// Standard output sent to a terminal shows the module's trace a line at a
// time; sent to a file of its own it is held, and written in blocks. What
// the test writes meanwhile goes to its own pipe or file, and is checked
// once standard output is back.
TEST_F(PosixDoorTest, StandardOutputIsBufferedForWhereItGoes) {
    std::fflush(stdout);
    const int kept = g_system.dup(1);
    ASSERT_GE(kept, 0);
    const auto sendStandardOutputTo = [](int descriptor) {
        std::fflush(stdout);
        g_system.dup2(descriptor, 1);
    };

    int ends[2];
    makeQuietPipe(ends);
    std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);  // as a pipe or a file has it
    {
        // The pipe plays the terminal.
        const Replaced isatty(
            posixCalls(), &PosixCalls::isatty, +[](int) { return 1; });
        bufferStandardOutputFor(OutputFile{ends[1], false});
    }
    sendStandardOutputTo(ends[1]);
    std::fputs("a line\nhalf", stdout);
    const std::string onTheTerminal = waitingIn(ends[0]);
    sendStandardOutputTo(kept);
    g_system.close(ends[1]);
    EXPECT_EQ(onTheTerminal, "a line\n");
    EXPECT_EQ(waitingIn(ends[0]), "half");
    g_system.close(ends[0]);

    const std::string path = testing::ownTempFile("trace.txt");
    const int file = g_system.open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);  // as a terminal has it
    bufferStandardOutputFor(OutputFile{file});      // a file given alone is the trace's own
    sendStandardOutputTo(file);
    std::fputs("a line\n", stdout);
    struct stat held {};
    g_system.fstat(file, &held);
    EXPECT_EQ(held.st_size, 0);
    // Once under way, lines are held in blocks of 64 KiB: the first goes out
    // when a byte more comes.
    std::fflush(stdout);
    std::string block;
    for (int line = 0; line < 64 * 1024 / 8; ++line) {
        std::fputs("a line.\n", stdout);
        block += "a line.\n";
    }
    g_system.fstat(file, &held);
    std::fputs("y", stdout);
    struct stat written {};
    g_system.fstat(file, &written);
    sendStandardOutputTo(kept);
    g_system.close(file);
    g_system.close(kept);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    EXPECT_EQ(held.st_size, 7);
    EXPECT_EQ(written.st_size, 7 + 64 * 1024);
    EXPECT_EQ(testing::readFile(path), "a line\n" + block + "y");
}

// The thread that shows the trace blocks every signal, so that the
// program's own handlers run on the main thread.
TEST(PosixDoorThreadTest, TheTracesThreadTakesNoSignal) {
    sigset_t blocked;
    sigemptyset(&blocked);
    std::thread([&] {
        keepSignalsFromThisThread();
        pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    }).join();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCONT, SIGTSTP, SIGUSR1}) {
        EXPECT_EQ(sigismember(&blocked, signal), 1) << strsignal(signal);
    }
}

// A reader that went away ends the program as SIGPIPE's own action would;
// where the signal is held (a mask handed down by whoever started the
// program), the program still ends, with the status a shell reports for it.
using PosixDoorDeathTest = PosixDoorTest;
TEST_F(PosixDoorDeathTest, AGoneReaderEndsTheProgramEvenWithSigpipeHeld) {
    EXPECT_EXIT(endForGoneReader(), ::testing::KilledBySignal(SIGPIPE), "");
    EXPECT_EXIT(
        {
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            endForGoneReader();
        },
        ::testing::ExitedWithCode(128 + SIGPIPE), "");
}

// Ended by a signal on a terminal, the program ends the line it was on,
// through its own terminal, whatever descriptor that opens as: with
// standard input closed, descriptor 0. (The terminal is played by a file.)
std::string g_terminalPath;
int g_callLog;  // where the calls the handler made are written down
TEST_F(PosixDoorDeathTest, AnEndingSignalEndsTheTerminalsLineOnDescriptorZero) {
    g_terminalPath = testing::ownTempFile("terminal.txt");
    EXPECT_EXIT(
        {
            const Replaced open(
                posixCalls(), &PosixCalls::open, +[](const char*, int, mode_t) {
                    return g_system.open(g_terminalPath.c_str(), O_WRONLY | O_CREAT, 0600);
                });
            g_system.close(0);
            catchInterrupts(false, true);
            std::raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(testing::readFile(g_terminalPath), "\n");

    // Without a terminal to open, nothing is written or closed.
    EXPECT_EXIT(
        {
            g_callLog = g_system.open(g_terminalPath.c_str(), O_WRONLY | O_TRUNC, 0);
            const Replaced open(
                posixCalls(), &PosixCalls::open, +[](const char*, int, mode_t) {
                    errno = ENXIO;
                    return -1;
                });
            const Replaced write(
                posixCalls(), &PosixCalls::write, +[](int, const void*, std::size_t) -> ssize_t {
                    g_system.write(g_callLog, "write\n", 6);
                    errno = EBADF;
                    return -1;
                });
            const Replaced close(
                posixCalls(), &PosixCalls::close, +[](int) {
                    g_system.write(g_callLog, "close\n", 6);
                    errno = EBADF;
                    return -1;
                });
            catchInterrupts(false, true);
            std::raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EQ(testing::readFile(g_terminalPath), "");
}

// A pause whose copy of standard output is descriptor 0 (standard input
// closed by another thread just then) pauses, once however often asked,
// and hands back what it kept.
TEST_F(PosixDoorDeathTest, APauseKeepsStandardOutputInDescriptorZero) {
    const std::string path = testing::ownTempFile("trace.txt");
    EXPECT_EXIT(
        {
            std::string error;
            auto redirect = StdoutRedirect::toFile(path, error);
            static bool s_closeInputFirst;
            s_closeInputFirst = true;
            const Replaced dup(
                posixCalls(), &PosixCalls::dup, +[](int descriptor) {
                    if (std::exchange(s_closeInputFirst, false)) {
                        g_system.close(0);
                    }
                    return g_system.dup(descriptor);
                });
            const bool paused = redirect != nullptr && redirect->pause();
            std::printf("hidden");
            const bool pausedAgain = paused && redirect->pause();
            redirect->resume();
            std::printf("shown");
            redirect->restore();
            _exit(pausedAgain ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testing::readFile(path), "shown");
}

// The keys of a terminal, played by a pipe whose writing end stays open:
// what was typed, and then nothing more. For a test's own process, which
// it ends on failure.
std::FILE* keysTyped(std::string_view typed) {
    int ends[2];
    if (g_system.pipe(ends) != 0 ||
        g_system.write(ends[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
        _exit(2);
    }
    return fdopen(ends[0], "r");
}

// A line being edited: its keys typed, the window watched, and changes of
// its size held while the line is drawn.
std::FILE* editingALine(std::string_view typed) {
    std::FILE* keys = keysTyped(typed);
    watchTheWindow();
    holdWindowResizes();
    return keys;
}

// Whether this thread holds the signal now.
bool holding(int signal) {
    sigset_t blocked;
    g_system.pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, signal) == 1;
}

// Whether the signal waits for this thread, held back.
bool pendingHere(int signal) {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, signal) == 1;
}

// The signals held by the test itself, as a caller of the door may hold them.
void holdByHand(std::initializer_list<int> signals) {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : signals) {
        sigaddset(&held, signal);
    }
    g_system.pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

// An interrupt from outside that comes while the line editor is between two
// waits for a key (drawing what was typed, say) ends the next wait before it
// begins: no wait was there for it to end, and none would end by itself.
// The program's own handler is the one the editor passes it on to.
TEST_F(PosixDoorDeathTest, AnInterruptBetweenTwoWaitsForAKeyEndsTheNext) {
    EXPECT_EXIT(
        {
            std::FILE* keys = keysTyped("");
            catchInterrupts(true, false);
            holdWindowResizes();
            std::raise(SIGINT);
            const Replaced ppoll(
                posixCalls(), &PosixCalls::ppoll, +[](pollfd*, nfds_t, const timespec*, const sigset_t*) -> int {
                    _exit(3);  // it waited, for a key that never comes
                });
            char byte = 0;
            const bool ended = waitForKey(keys, byte) == KeyWait::Ended;
            // and the signals are let in again as they were
            _exit(ended && !holding(SIGINT) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // One that came before the line began (stopping /stats, say) is spent:
    // the new line waits for its keys.
    EXPECT_EXIT(
        {
            std::FILE* keys = keysTyped("k");
            catchInterrupts(true, false);
            std::raise(SIGINT);
            holdWindowResizes();
            char byte = 0;
            _exit(waitForKey(keys, byte) == KeyWait::Key && byte == 'k' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Nothing is noted before the window changes: in a process of its own, the
// first wait for a key, with the changes held by hand, waits for the key.
TEST_F(PosixDoorDeathTest, NothingIsNotedBeforeTheWindowChanges) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh
    EXPECT_EXIT(
        {
            std::FILE* keys = keysTyped("k");
            watchTheWindow();
            holdByHand({SIGWINCH, SIGCONT});
            char byte = 0;
            _exit(waitForKey(keys, byte) == KeyWait::Key && byte == 'k' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// A change of the window's size, or going on after a stop, while the line is
// drawn stays pending until the next wait for a key, which it ends; once the
// line is done it comes in at once. One noted before the line began is
// forgotten: the line is drawn afresh anyway.
TEST_F(PosixDoorDeathTest, AChangeOfSizeWaitsWhileTheLineIsDrawn) {
    EXPECT_EXIT(
        {
            std::FILE* keys = keysTyped("k");
            watchTheWindow();
            std::raise(SIGWINCH);
            std::raise(SIGCONT);
            holdWindowResizes();
            char byte = 0;
            _exit(waitForKey(keys, byte) == KeyWait::Key && byte == 'k' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    EXPECT_EXIT(
        {
            std::FILE* keys = editingALine("k");
            std::raise(SIGWINCH);
            const bool heldWhileDrawn = pendingHere(SIGWINCH);
            char byte = 0;
            const bool endsTheWait = waitForKey(keys, byte) == KeyWait::Resized;
            const bool keyTaken = waitForKey(keys, byte) == KeyWait::Key && byte == 'k';
            // Drawing what the key did: held again.
            std::raise(SIGWINCH);
            const bool heldAfterTheWait = pendingHere(SIGWINCH);
            releaseWindowResizes();
            _exit(heldWhileDrawn && endsTheWait && keyTaken && heldAfterTheWait && !holding(SIGWINCH) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Stopped from outside and sent on between two waits: the next wait ends
// before it begins (the line is drawn again), with the signals let in as
// they were.
TEST_F(PosixDoorDeathTest, AContinueBetweenTwoWaitsForAKeyEndsTheNext) {
    EXPECT_EXIT(
        {
            std::FILE* keys = editingALine("");
            std::raise(SIGCONT);
            const Replaced ppoll(
                posixCalls(), &PosixCalls::ppoll, +[](pollfd*, nfds_t, const timespec*, const sigset_t*) -> int {
                    _exit(3);  // it waited, for a key that never comes
                });
            char byte = 0;
            const bool continued = waitForKey(keys, byte) == KeyWait::Continued;
            // as before the wait: only changes of size held, for the line
            const bool same = holding(SIGWINCH) && !holding(SIGINT) && !holding(SIGCONT);
            _exit(continued && same ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The program's job in the terminal's foreground.
struct InTheForeground {
    Replaced<pid_t (*)(int)> tcgetpgrp{posixCalls(), &PosixCalls::tcgetpgrp, +[](int) { return pid_t{7}; }};
    Replaced<pid_t (*)()> getpgrp{posixCalls(), &PosixCalls::getpgrp, +[] { return pid_t{7}; }};
};

// The job in the foreground, each setting of the terminal's mode counted
// in g_modesSet.
int g_modesSet;
struct ForegroundModesCounted {
    InTheForeground foreground;
    Replaced<int (*)(int, int, const termios*)> tcsetattr{posixCalls(), &PosixCalls::tcsetattr,
                                                          +[](int, int, const termios*) {
                                                              ++g_modesSet;
                                                              return 0;
                                                          }};
};

// A wait that ends with nothing ready still reads its key; input that
// has ended ends the wait. Standard input, too, can be made a copy of
// another descriptor.
TEST_F(PosixDoorDeathTest, AWaitForAKeyGetsTheKeyOrTheEndOfInput) {
    EXPECT_EXIT(
        {
            std::FILE* keys = editingALine("k");
            const Replaced ppoll(
                posixCalls(), &PosixCalls::ppoll, +[](pollfd*, nfds_t, const timespec*, const sigset_t*) { return 0; });
            char byte = 0;
            _exit(waitForKey(keys, byte) == KeyWait::Key && byte == 'k' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            int ends[2];
            if (g_system.pipe(ends) != 0 || g_system.close(ends[1]) != 0 || !duplicateOnto(ends[0], 0)) {
                _exit(2);
            }
            watchTheWindow();
            holdWindowResizes();
            char byte = 0;
            _exit(waitForKey(stdin, byte) == KeyWait::Ended ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Keys typed while the work reads the keyboard wait for the line editor,
// as much as a terminal's line holds (4095 bytes); a Ctrl-C drops what came
// before it. Here a burst of keys: one, Ctrl-C, then 5000.
long g_burstLeft;
TEST_F(PosixDoorDeathTest, KeysTypedDuringWorkWaitForTheEditorAsATerminalKeepsThem) {
    EXPECT_EXIT(
        {
            std::FILE* keys = editingALine("");
            const Replaced tcgetattr(
                posixCalls(), &PosixCalls::tcgetattr, +[](int, termios*) { return 0; });
            const ForegroundModesCounted foreground;
            g_burstLeft = 5002;
            const Replaced poll(
                posixCalls(), &PosixCalls::poll, +[](pollfd* descriptors, nfds_t, int) {
                    descriptors->revents = g_burstLeft > 0 ? POLLIN : 0;
                    return g_burstLeft > 0 ? 1 : 0;
                });
            const Replaced read(
                posixCalls(), &PosixCalls::read, +[](int, void* into, std::size_t size) {
                    auto* bytes = static_cast<char*>(into);
                    std::size_t given = 0;
                    for (; given < size && g_burstLeft > 0; ++given, --g_burstLeft) {
                        bytes[given] = g_burstLeft == 5002 ? 'x' : g_burstLeft == 5001 ? '\x03' : 'a';
                    }
                    return static_cast<ssize_t>(given);
                });
            catchInterrupts(true, false);
            beginStoppableWork();
            const bool stopped = stopRequested();
            endStoppableWork();
            static long s_keys;
            const Replaced ppoll(
                posixCalls(), &PosixCalls::ppoll, +[](pollfd*, nfds_t, const timespec*, const sigset_t*) -> int {
                    _exit(s_keys == 4095 ? 0 : 1);  // every key kept was taken without a wait
                });
            // Each key taken so lets the signals in again as they were.
            const auto signalsLetIn = [] { return !holding(SIGINT) && !holding(SIGCONT); };
            char byte = 0;
            while (waitForKey(keys, byte) == KeyWait::Key && byte == 'a' && stopped && signalsLetIn()) {
                ++s_keys;
            }
            _exit(2);
        },
        ::testing::ExitedWithCode(0), "");
}

// Work begun again before it ended (a report after a stop) keeps the mode
// the terminal had before the first: the end puts that one back.
termios g_terminalMode;
TEST_F(PosixDoorDeathTest, WorkBegunTwiceEndsWithTheTerminalAsBefore) {
    EXPECT_EXIT(
        {
            g_terminalMode = {};
            g_terminalMode.c_lflag = ICANON | ECHO | ISIG;
            const Replaced tcgetattr(
                posixCalls(), &PosixCalls::tcgetattr, +[](int, termios* mode) {
                    *mode = g_terminalMode;
                    return 0;
                });
            const Replaced tcsetattr(
                posixCalls(), &PosixCalls::tcsetattr, +[](int, int, const termios* mode) {
                    g_terminalMode = *mode;
                    return 0;
                });
            const InTheForeground foreground;
            catchInterrupts(true, false);
            beginStoppableWork();
            const bool keysRead = (g_terminalMode.c_lflag & ICANON) == 0;
            beginStoppableWork();
            endStoppableWork();
            _exit(keysRead && g_terminalMode.c_lflag == (ICANON | ECHO | ISIG) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Input that is no person's (a script on standard input) is no terminal
// to set: work that Ctrl-C stops leaves its mode alone.
TEST_F(PosixDoorDeathTest, WorkLeavesAloneTheModeOfInputThatIsNoPersons) {
    EXPECT_EXIT(
        {
            const Replaced tcgetattr(
                posixCalls(), &PosixCalls::tcgetattr, +[](int, termios*) { return 0; });
            const ForegroundModesCounted foreground;
            catchInterrupts(false, false);
            beginStoppableWork();
            endStoppableWork();
            _exit(g_modesSet == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Ctrl-Z read as a key: the job stops, and `fg` sends it on; whoever read
// the key draws the line again, so the wait after it is for a key. A
// terminal whose mode could not be read before the stop is left alone
// after it.
TEST_F(PosixDoorDeathTest, CtrlZReadAsAKeyStopsAndGoesOnWithTheLine) {
    EXPECT_EXIT(
        {
            std::FILE* keys = editingALine("k");
            const Replaced kill(
                posixCalls(), &PosixCalls::kill, +[](pid_t, int) {
                    return std::raise(SIGCONT);  // stopped, and sent on by fg
                });
            const Replaced tcgetattr(
                posixCalls(), &PosixCalls::tcgetattr, +[](int, termios*) {
                    errno = EIO;
                    return -1;
                });
            const ForegroundModesCounted foreground;
            stopForCtrlZ();
            char byte = 0;
            _exit(waitForKey(keys, byte) == KeyWait::Key && byte == 'k' && g_modesSet == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// An interrupt, a change of size or a continue that comes after the look,
// just as the wait begins, is held for the wait, which it then ends, held
// by the caller or not (changes of size always are: holdWindowResizes).
TEST_F(PosixDoorDeathTest, ASignalAsTheWaitBeginsEndsIt) {
    const struct {
        int signal;
        KeyWait ending;
        bool callerHoldsIt;
    } rows[] = {{SIGINT, KeyWait::Ended, false},
                {SIGWINCH, KeyWait::Resized, true},
                {SIGCONT, KeyWait::Continued, false},
                {SIGCONT, KeyWait::Continued, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.signal << (row.callerHoldsIt ? ", held by the caller" : ""));
        static int s_signal;
        s_signal = row.signal;
        EXPECT_EXIT(
            {
                std::FILE* keys = editingALine("");
                catchInterrupts(true, false);
                if (row.callerHoldsIt) {
                    holdByHand({row.signal});
                }
                const Replaced ppoll(
                    posixCalls(), &PosixCalls::ppoll,
                    +[](pollfd* descriptors, nfds_t count, const timespec*, const sigset_t* during) -> int {
                        std::raise(s_signal);
                        const timespec patience{30, 0};  // ends only a wait the signal did not end
                        const int polled = g_system.ppoll(descriptors, count, &patience, during);
                        if (polled == 0) {
                            _exit(3);
                        }
                        return polled;
                    });
                char byte = 0;
                _exit(waitForKey(keys, byte) == row.ending ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Leaves the stack below the caller all ones, as an earlier call may: what
// the next call finds there unset is every signal.
[[gnu::noinline]] void leaveTheStackDirty() {
    volatile unsigned char dirt[16384];
    for (auto& byte : dirt) {
        byte = 0xFF;
    }
}

// A signal the caller holds stays held through a wait for a key, and
// pending: the wait lets in only what it waits for.
std::atomic<bool> g_userSignalCame;
TEST_F(PosixDoorDeathTest, ASignalTheCallerHoldsStaysHeldThroughTheWait) {
    EXPECT_EXIT(
        {
            std::FILE* keys = editingALine("k");
            struct sigaction noted {};
            noted.sa_handler = [](int) { g_userSignalCame = true; };
            g_system.sigaction(SIGUSR1, &noted, nullptr);
            holdByHand({SIGUSR1});
            std::raise(SIGUSR1);
            char byte = 0;
            leaveTheStackDirty();
            const KeyWait wait = waitForKey(keys, byte);
            _exit(wait == KeyWait::Key && byte == 'k' && !g_userSignalCame && holding(SIGUSR1) && pendingHere(SIGUSR1)
                      ? 0
                      : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// What the system says of one of this process's threads: its state ('S'
// while it waits in a call) and the signals pending on it.
std::string threadStatus(pid_t thread, std::string_view field) {
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/status";
    std::FILE* status = std::fopen(path.c_str(), "r");
    std::string value;
    for (char line[256]; status != nullptr && std::fgets(line, sizeof line, status) != nullptr;) {
        if (std::string_view(line).starts_with(field)) {
            value = line + field.size();
        }
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return value;
}

// A change of the window's size while the program waits in another call (a
// read of a pipe, a write to the terminal) does not break that call off:
// only a wait for a key ends for it.
TEST_F(PosixDoorDeathTest, AChangeOfSizeBreaksOffNoOtherCall) {
    EXPECT_EXIT(
        {
            watchTheWindow();
            releaseWindowResizes();
            static int s_ends[2];
            if (g_system.pipe(s_ends) != 0) {
                _exit(2);
            }
            static const pid_t s_reader = static_cast<pid_t>(syscall(SYS_gettid));
            static const pthread_t s_readerThread = pthread_self();
            // Left to run on its own: the read ends only once it has written
            // (joining it fails under 32-bit emulation once it has signalled).
            std::thread([] {
                const auto pendingChange = [] {
                    const std::string pending = threadStatus(s_reader, "SigPnd:");
                    return (std::stoull(pending.empty() ? "0" : pending, nullptr, 16) & (1ULL << (SIGWINCH - 1))) != 0;
                };
                while (threadStatus(s_reader, "State:").find("S (") == std::string::npos) {
                    std::this_thread::yield();
                }
                pthread_kill(s_readerThread, SIGWINCH);
                while (pendingChange()) {
                    std::this_thread::yield();
                }
                [[maybe_unused]] const ssize_t written = g_system.write(s_ends[1], "x", 1);
            }).detach();
            char byte = 0;
            const ssize_t count = g_system.read(s_ends[0], &byte, 1);
            _exit(count == 1 && byte == 'x' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace talorvex::host
