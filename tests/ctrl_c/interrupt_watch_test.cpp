// The Ctrl-C watch of a /stats run: how often it asks the system, when it
// stops asking, and that the work it began on the terminal is ended once.
// In-process, through the door to POSIX: the clock the watch reads is the
// test's, and so is the terminal whose mode stoppable work changes
// (tests/support/posix_door_script.h).
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "chat/interrupts.h"
#include "host/platform.h"
#include "host/posix_calls.h"
#include "tests/support/posix_door_script.h"

namespace talorvex::chat {
namespace {

using host::PosixCalls;
using host::posixCalls;
using host::Replaced;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

Clock::time_point g_now;
termios g_mode;
std::vector<std::string> g_modes;

class InterruptWatchTest : public host::PosixDoorTest {
protected:
    const Replaced<Clock::time_point (*)()> clock_{posixCalls(), &PosixCalls::now, +[] { return g_now; }};
};

// A person does not notice 20 ms, so the watch asks the system at most once
// in that time, and not at all once it has seen Ctrl-C: the run is stopping.
TEST_F(InterruptWatchTest, AsksAtMostOncePerIntervalAndNeverAgainAfterItFired) {
    int looks = 0;
    bool pressed = false;
    InterruptWatch watch([&] {
        ++looks;
        return pressed;
    });
    g_now = Clock::time_point(std::chrono::hours(1));
    watch.arm();
    // {time since arm(), looks so far}: the first look comes at once.
    const std::vector<std::pair<milliseconds, int>> steps{
        {milliseconds(0), 1},  {milliseconds(0), 1},  {milliseconds(19), 1},
        {milliseconds(20), 2}, {milliseconds(39), 2}, {milliseconds(45), 3},
    };
    const Clock::time_point armed = g_now;
    for (const auto& [since, expected] : steps) {
        g_now = armed + since;
        EXPECT_FALSE(watch.lookForCtrlC());
        EXPECT_EQ(looks, expected) << since.count() << " ms after arm()";
    }
    pressed = true;
    g_now = armed + milliseconds(65);
    EXPECT_TRUE(watch.lookForCtrlC());
    EXPECT_EQ(looks, 4);
    g_now += std::chrono::hours(1);
    EXPECT_TRUE(watch.lookForCtrlC());
    EXPECT_EQ(looks, 4) << "asked again after Ctrl-C was seen";
    watch.disarm();
}

// Outside a run nobody is asked, and no Ctrl-C is reported: neither before
// the first arm() nor once the work is over.
TEST_F(InterruptWatchTest, AWatchNotArmedAsksNobodyAndReportsNoCtrlC) {
    int looks = 0;
    InterruptWatch watch([&] {
        ++looks;
        return false;
    });
    g_now = Clock::time_point(std::chrono::hours(1));
    EXPECT_FALSE(watch.lookForCtrlC());
    EXPECT_EQ(looks, 0) << "asked before the work began";
    watch.arm();
    EXPECT_FALSE(watch.lookForCtrlC());
    EXPECT_EQ(looks, 1);
    watch.disarm();
    g_now += std::chrono::hours(1);
    EXPECT_FALSE(watch.lookForCtrlC());
    EXPECT_EQ(looks, 1) << "asked after the work was over";
}

// On a terminal a person types at, each run of work reads keys and puts the
// terminal back after it: armed again (the report after a stop), the work
// before ends first; a watch that never began work leaves the terminal
// alone; and a watch that goes while armed ends its work.
TEST_F(InterruptWatchTest, EachRunOfWorkPutsTheTerminalBackOnceAndOnlyItsOwn) {
    const Replaced<int (*)(int, termios*)> tcgetattr(
        posixCalls(), &PosixCalls::tcgetattr, +[](int, termios* mode) {
            *mode = g_mode;
            return 0;
        });
    const Replaced<int (*)(int, int, const termios*)> tcsetattr(
        posixCalls(), &PosixCalls::tcsetattr, +[](int, int, const termios* mode) {
            g_mode = *mode;
            g_modes.push_back((mode->c_lflag & ICANON) != 0 ? "lines" : "keys");
            return 0;
        });
    const Replaced<pid_t (*)(int)> tcgetpgrp(
        posixCalls(), &PosixCalls::tcgetpgrp, +[](int) { return pid_t{7}; });
    const Replaced<pid_t (*)()> getpgrp(
        posixCalls(), &PosixCalls::getpgrp, +[] { return pid_t{7}; });
    const Replaced<int (*)(int, const struct sigaction*, struct sigaction*)> sigaction(
        posixCalls(), &PosixCalls::sigaction, +[](int, const struct sigaction*, struct sigaction* before) {
            if (before != nullptr) {
                *before = {};
            }
            return 0;
        });
    g_mode = {};
    g_mode.c_lflag = ICANON | ECHO | ISIG;
    g_modes.clear();
    host::catchInterrupts(true, true);
    {
        InterruptWatch run([] { return false; });
        run.arm();
        EXPECT_EQ(g_modes, (std::vector<std::string>{"keys"}));
        run.arm();
        EXPECT_EQ(g_modes, (std::vector<std::string>{"keys", "lines", "keys"}));
        {
            InterruptWatch idle([] { return false; });
            idle.disarm();
        }
        EXPECT_EQ(g_modes, (std::vector<std::string>{"keys", "lines", "keys"}))
            << "a watch that never began work ended the run's";
    }
    EXPECT_EQ(g_modes, (std::vector<std::string>{"keys", "lines", "keys", "lines"}));
    EXPECT_EQ(g_mode.c_lflag, static_cast<tcflag_t>(ICANON | ECHO | ISIG));
    host::catchInterrupts(false, false);
}

}  // namespace
}  // namespace talorvex::chat
