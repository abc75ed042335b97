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
        posixCalls(), &PosixCalls::poll, +[](pollfd* keys, nfds_t, int) {
            ++g_polls;
            const bool ready = g_hungUp ? g_polls <= 3 : !g_keys.empty();
            keys->revents = !ready ? 0 : g_hungUp ? POLLIN | POLLHUP : POLLIN;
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
    catchInterrupts(false, false);
}

}  // namespace
}  // namespace talorvex::host
