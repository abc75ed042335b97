// The trace shown on a terminal, here a pipe: what the module wrote around
// the marks the host sends to catch up reaches the terminal, the marks
// themselves never, and the rest is shown once the trace ends, a character
// cut short included. On POSIX, through the door's table: the descriptors it
// takes are all closed, whether it starts or not; its thread takes no signal
// meant for the program; and a mark that cannot be written holds nobody up.
#include "chat/visible_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/platform.h"

#if !defined(_WIN32)
#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <future>
#include <vector>

#include "host/posix_calls.h"
#include "tests/support/posix_door_script.h"
#endif

namespace talorvex::chat {
namespace {

TEST(VisibleTraceTest, ShowsWhatLiesAroundEachMarkButNotTheMark) {
    int ends[2];
    ASSERT_TRUE(host::makePipe(ends));
    std::fflush(stdout);
    {
        std::string error;
        const auto trace = VisibleTrace::start(ends[1], "the test's pipe", error);
        ASSERT_NE(trace, nullptr) << error;
        // One write: the thread reads text, a mark and more text at once.
        ASSERT_TRUE(host::writeAll(1, std::string_view("before\0after\x07\n", 14)));
        trace->catchUp();
        // The trace ends inside a character (a module cut off mid-write):
        // what the thread holds of it is shown as the bytes it has.
        ASSERT_TRUE(host::writeAll(1, "cut \xe2\x82"));
    }  // standard output put back, and the rest shown
    std::string shown;
    char piece[256];
    for (long count; (count = host::readDescriptor(ends[0], piece, sizeof piece)) > 0;) {
        shown.append(piece, static_cast<std::size_t>(count));
    }
    host::closeDescriptor(ends[0]);
    EXPECT_EQ(shown, "beforeafter^G\ncut <0xE2><0x82>");
}

TEST(VisibleTraceTest, CatchingUpEndsOnceTheTerminalShowsTheTraceSoFar) {
    int ends[2];
    ASSERT_TRUE(host::makePipe(ends));
    std::fflush(stdout);
    std::string error;
    auto trace = VisibleTrace::start(ends[1], "the test's pipe", error);
    ASSERT_NE(trace, nullptr) << error;
    // Patience that never runs out here: only the thread's word that it has
    // shown the trace ends each wait, and a prompt drawn after it would
    // follow the line above.
    for (int round = 0; round < 10; ++round) {
        const std::string line = "roll " + std::to_string(round) + "\n";
        ASSERT_TRUE(host::writeAll(1, line));
        trace->catchUpWithin(std::chrono::hours(1));
        char piece[64];
        const auto count = host::readDescriptor(ends[0], piece, sizeof piece);
        ASSERT_EQ(std::string(piece, static_cast<std::size_t>(std::max(count, 0L))), line);
    }
    trace.reset();
    host::closeDescriptor(ends[0]);
}

#if !defined(_WIN32)
using host::PosixCalls;
using host::posixCalls;
using host::Replaced;

bool isOpen(int descriptor) { return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF; }

// The pipe's ends as the door made them, and what fails of the calls the
// trace starts with.
std::vector<int> g_pipeEnds;
bool g_pipeFails;
bool g_dupFails;

class VisibleTraceDoorTest : public host::PosixDoorTest {
protected:
    VisibleTraceDoorTest() {
        g_pipeEnds.clear();
        g_pipeFails = g_dupFails = false;
    }
    const Replaced<int (*)(int[2])> pipe_{posixCalls(), &PosixCalls::pipe, +[](int ends[2]) {
                                              if (g_pipeFails) {
                                                  errno = EMFILE;
                                                  return -1;
                                              }
                                              const int made = host::g_system.pipe(ends);
                                              g_pipeEnds.insert(g_pipeEnds.end(), {ends[0], ends[1]});
                                              return made;
                                          }};
    const Replaced<int (*)(int)> dup_{posixCalls(), &PosixCalls::dup, +[](int descriptor) {
                                          if (g_dupFails) {
                                              errno = EMFILE;
                                              return -1;
                                          }
                                          return host::g_system.dup(descriptor);
                                      }};
};

// The trace takes the terminal it is given and the pipe it makes, and
// closes them all: when it ends, and when it cannot start (no pipe, or
// standard output that cannot be sent into it), as the program then goes
// on without it or says why it cannot.
TEST_F(VisibleTraceDoorTest, EveryDescriptorItTakesIsClosedWhetherItStartsOrNot) {
    struct Case {
        const char* what;
        bool pipeFails, dupFails;
        const char* error;
    };
    const Case cases[] = {
        {"started and ended", false, false, ""},
        {"no pipe", true, false, "cannot show the trace on the test's terminal: "},
        {"standard output not redirected", false, true, "cannot redirect standard output to the test's terminal: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pipeEnds.clear();
        g_pipeFails = c.pipeFails;
        g_dupFails = c.dupFails;
        const int terminal = host::openForWriting(host::kNullDevice);
        ASSERT_GE(terminal, 0);
        std::fflush(stdout);
        std::string error;
        auto trace = VisibleTrace::start(terminal, "the test's terminal", error);
        EXPECT_EQ(trace == nullptr, *c.error != '\0');
        EXPECT_TRUE(error.starts_with(c.error)) << error;
        trace.reset();
        EXPECT_EQ(g_pipeEnds.size(), c.pipeFails ? 0u : 2u);
        EXPECT_FALSE(isOpen(terminal)) << "the terminal " << terminal << " stays open";
        for (const int end : g_pipeEnds) {
            EXPECT_FALSE(isOpen(end)) << "the pipe's end " << end << " stays open";
        }
    }
}

// A signal sent to the program (Ctrl-C, a change of the window's size) is
// the main thread's to take: the thread that shows the trace blocks them
// all, so that it never takes one the main thread waits for.
bool g_threadBlocksSignals;

TEST_F(VisibleTraceDoorTest, TheThreadThatShowsTheTraceTakesNoSignal) {
    g_threadBlocksSignals = false;
    const Replaced<int (*)(int, const sigset_t*, sigset_t*)> mask(
        posixCalls(), &PosixCalls::pthread_sigmask, +[](int how, const sigset_t* set, sigset_t* before) {
            g_threadBlocksSignals = how == SIG_BLOCK && set != nullptr && sigismember(set, SIGINT) == 1 &&
                                    sigismember(set, SIGWINCH) == 1 && sigismember(set, SIGTERM) == 1;
            return host::g_system.pthread_sigmask(how, set, before);
        });
    const int terminal = host::openForWriting(host::kNullDevice);
    ASSERT_GE(terminal, 0);
    std::fflush(stdout);
    std::string error;
    auto trace = VisibleTrace::start(terminal, "the test's terminal", error);
    ASSERT_NE(trace, nullptr) << error;
    trace.reset();  // the thread has ended
    EXPECT_TRUE(g_threadBlocksSignals);
}

// A mark that cannot be written holds the chat up not at all, then or
// later: no word from the thread can come for it, and the next mark that
// goes through is waited for until the thread has shown the trace before
// it. (The patience is long, but not endless: were a wait for a mark that
// never went to start, the test would fail at its deadline, and end.)
TEST_F(VisibleTraceDoorTest, AMarkThatCannotBeWrittenHoldsNobodyUp) {
    int ends[2];
    ASSERT_TRUE(host::makePipe(ends));
    std::fflush(stdout);
    std::string error;
    auto trace = VisibleTrace::start(ends[1], "the test's pipe", error);
    ASSERT_NE(trace, nullptr) << error;
    constexpr auto kPatience = std::chrono::seconds(60);
    // The deadline only ends a test that would hang.
    constexpr auto kDeadline = std::chrono::seconds(20);
    // Standard output goes into the trace meanwhile: what is found is told
    // once the trace has ended.
    std::future_status failedMark{};
    std::future_status nextMark{};
    std::string shown;
    {
        const Replaced<ssize_t (*)(int, const void*, std::size_t)> write(
            posixCalls(), &PosixCalls::write, +[](int descriptor, const void* from, std::size_t size) -> ssize_t {
                if (descriptor == 1) {
                    errno = EIO;
                    return -1;
                }
                return host::g_system.write(descriptor, from, size);
            });
        auto waited = std::async(std::launch::async, [&] { trace->catchUpWithin(kPatience); });
        failedMark = waited.wait_for(kDeadline);
    }
    ASSERT_TRUE(host::writeAll(1, "after\n"));
    auto waited = std::async(std::launch::async, [&] { trace->catchUpWithin(kPatience); });
    nextMark = waited.wait_for(kDeadline);
    waited.get();
    char piece[64];
    shown.assign(piece, static_cast<std::size_t>(std::max(host::readDescriptor(ends[0], piece, sizeof piece), 0L)));
    trace.reset();
    EXPECT_EQ(failedMark, std::future_status::ready) << "the chat waits for a mark that never went";
    EXPECT_EQ(nextMark, std::future_status::ready) << "the next mark is one too many";
    EXPECT_EQ(shown, "after\n");
    host::closeDescriptor(ends[0]);
}
#endif

}  // namespace
}  // namespace talorvex::chat
