// Stoppable work, such as a /stats run, on a terminal: Ctrl-C and Ctrl-Z are
// read as keys, Ctrl-Z stops the job with the terminal as the program found
// it, and the terminal is put back when the work is over; a job in the
// background leaves the terminal alone.
// In-process, through the door to POSIX with its system calls played by the
// test (tests/support/posix_door_script.h): the terminal, its keys and the
// program's signals.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "host/platform.h"
#include "host/posix_calls.h"
#include "tests/support/posix_door_script.h"

namespace talorvex::host {
namespace {

// A terminal played by the test: its mode, the keys waiting on it, and
// what was done to the program's signals.
termios g_mode;
std::string g_keys;
std::vector<std::string> g_done;
bool g_foreground;
// A terminal that hung up: always ready, with nothing to read. Asked a few
// times over it falls quiet, so that a look that would never end fails the
// test rather than hanging it.
bool g_hungUp;
int g_polls;
// A terminal in error: something to report, but no keys to read, whatever
// a read would bring.
bool g_inError;
// What each look asked for: the most descriptors, and the longest wait.
nfds_t g_mostLookedAt;
int g_longestWait;

TEST_F(PosixDoorTest, StoppableWorkReadsCtrlCAndCtrlZAsKeysAndPutsTheTerminalBack) {
    const Replaced tcgetattr(
        posixCalls(), &PosixCalls::tcgetattr, +[](int, termios* mode) {
            if (g_script.nextFailure("tcgetattr") != 0) {
                errno = EIO;
                return -1;
            }
            *mode = g_mode;
            return 0;
        });
    // Each change of mode is broken off once by a signal, then made.
    const Replaced tcsetattr(
        posixCalls(), &PosixCalls::tcsetattr, +[](int, int, const termios* mode) {
            if (g_script.nextFailure("tcsetattr") != 0) {
                errno = EINTR;
                return -1;
            }
            g_script.failures["tcsetattr"] = {EINTR};
            g_mode = *mode;
            g_done.push_back((mode->c_lflag & ICANON) != 0 ? "lines" : "keys");
            return 0;
        });
    const Replaced tcgetpgrp(
        posixCalls(), &PosixCalls::tcgetpgrp, +[](int) { return pid_t{7}; });
    const Replaced getpgrp(
        posixCalls(), &PosixCalls::getpgrp, +[] { return g_foreground ? pid_t{7} : pid_t{8}; });
    const Replaced poll(
        posixCalls(), &PosixCalls::poll, +[](pollfd* keys, nfds_t count, int wait) {
            ++g_polls;
            g_mostLookedAt = std::max(g_mostLookedAt, count);
            g_longestWait = std::max(g_longestWait, wait);
            const bool ready = g_hungUp ? g_polls <= 3 : g_inError || !g_keys.empty();
            keys->revents = !ready ? 0 : g_hungUp ? POLLIN | POLLHUP : g_inError ? POLLERR : POLLIN;
            return ready ? 1 : 0;
        });
    const Replaced read(
        posixCalls(), &PosixCalls::read, +[](int, void* into, std::size_t size) {
            const std::size_t count = std::min(size, g_keys.size());
            std::memcpy(into, g_keys.data(), count);
            g_keys.erase(0, count);
            return static_cast<ssize_t>(count);
        });
    const Replaced sigaction(
        posixCalls(), &PosixCalls::sigaction,
        +[](int signal, const struct sigaction* action, struct sigaction* before) {
            if (before != nullptr) {
                *before = {};
                before->sa_handler = SIG_IGN;  // as the line editor might have it
            }
            const bool system = action->sa_handler == SIG_DFL;
            g_done.push_back(std::string(system ? "default " : "caught ") + strsignal(signal));
            return 0;
        });
    const Replaced kill(
        posixCalls(), &PosixCalls::kill, +[](pid_t, int signal) {
            g_done.push_back(std::string("sent ") + strsignal(signal));
            return 0;
        });
    g_mode = {};
    g_mode.c_lflag = ICANON | ECHO | ISIG;
    g_mode.c_cc[VMIN] = 1;
    g_mode.c_cc[VTIME] = 5;  // a read waits half a second for a byte
    g_foreground = true;
    g_hungUp = false;
    g_inError = false;
    g_mostLookedAt = 0;
    g_longestWait = 0;
    g_done.clear();
    g_script.failures["tcsetattr"] = {EINTR};

    catchInterrupts(true, true);
    beginStoppableWork();
    EXPECT_EQ(g_mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // A read of keys never waits: it takes what is there.
    EXPECT_EQ(g_mode.c_cc[VMIN], 0);
    EXPECT_EQ(g_mode.c_cc[VTIME], 0);
    g_keys = "ab\x1a";
    EXPECT_FALSE(stopRequested());
    g_keys = "\x03";
    EXPECT_TRUE(stopRequested());
    // Once stopped, what is typed next stays on the terminal, for the line
    // after the work.
    g_keys = "(1d4)";
    EXPECT_TRUE(stopRequested());
    EXPECT_EQ(g_keys, "(1d4)");
    g_keys.clear();
    // Each look is at the terminal alone, and never waits: the work asks
    // between its steps.
    EXPECT_EQ(g_mostLookedAt, 1u);
    EXPECT_EQ(g_longestWait, 0);
    endStoppableWork();
    EXPECT_EQ(g_mode.c_lflag, static_cast<tcflag_t>(ICANON | ECHO | ISIG));
    EXPECT_EQ(g_mode.c_cc[VTIME], 5);
    const std::vector<std::string> done{"caught Interrupt", "caught Terminated", "caught Hangup", "keys",
                                        // Ctrl-Z: the terminal as the program found it, the job stopped by
                                        // the system's own action, then, after `fg`, as it was.
                                        "lines", "default Stopped", "sent Stopped", "caught Stopped", "keys",
                                        // The work over: the terminal put back.
                                        "lines"};
    EXPECT_EQ(g_done, done);

    // A job in the background leaves the terminal's mode alone.
    g_foreground = false;
    g_done.clear();
    beginStoppableWork();
    endStoppableWork();
    EXPECT_TRUE(g_done.empty());

    // A terminal that hung up ends the look for keys at once.
    g_foreground = true;
    beginStoppableWork();
    g_hungUp = true;
    g_polls = 0;
    EXPECT_FALSE(stopRequested());
    EXPECT_EQ(g_polls, 1);
    g_hungUp = false;
    // A terminal that reports an error but no keys is not read.
    g_inError = true;
    g_keys = "\x03";
    EXPECT_FALSE(stopRequested());
    EXPECT_EQ(g_keys, "\x03");
    g_inError = false;
    g_keys.clear();
    endStoppableWork();

    // A terminal whose mode could not be had at start-up: Ctrl-Z stops the
    // job with the terminal left as the work set it.
    g_script.failures["tcgetattr"] = {EIO};
    catchInterrupts(true, true);
    g_mode.c_lflag = ICANON | ECHO | ISIG;
    beginStoppableWork();
    g_done.clear();
    g_keys = "\x1a";
    EXPECT_FALSE(stopRequested());
    endStoppableWork();
    const std::vector<std::string> stopped{"default Stopped", "sent Stopped", "caught Stopped", "keys", "lines"};
    EXPECT_EQ(g_done, stopped);

    // Input that is no person's has no mode from the start to put back: a
    // stop leaves it as it was just before.
    catchInterrupts(false, true);
    g_done.clear();
    stopForCtrlZ();
    const std::vector<std::string> alone{"default Stopped", "sent Stopped", "caught Stopped", "lines"};
    EXPECT_EQ(g_done, alone);
    catchInterrupts(false, false);
}

}  // namespace
}  // namespace talorvex::host
