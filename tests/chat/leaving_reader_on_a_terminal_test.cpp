// The reader of the transcript gone while /stats has the terminal's keys:
// the host ends with the terminal as it was. (Through pipes:
// leaving_reader_test.cpp.)
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>

#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::Terminal;
using talorvex::testing::untilShellTrue;

// The transcript's reader gone while /stats has the terminal's keys (`| head`
// ended, once the terminal no longer waits for whole lines): the host ends
// as such a program does, with the terminal as it was.
TEST(ChatTerminalTest, AReaderGoneDuringStatsLeavesTheTerminalAsItWas) {
    Terminal terminal({"--stats", "(1d6)", "600000"}, "CHAT | { " +
                                                          untilShellTrue("stty -a </dev/tty | grep -q -- -icanon") +
                                                          "; head -c 1 >/dev/null; }; echo \" ended: $?\"");
    ASSERT_TRUE(terminal.started());
    // The run ends only when its report finds the reader gone: under the
    // sanitizers on a busy machine its rolls take more than the usual wait.
    ASSERT_TRUE(terminal.waitFor(" ended: ", std::chrono::seconds(120))) << terminal.screen();
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    const termios mode = terminal.mode();
    EXPECT_NE(mode.c_lflag & ECHO, 0u);
    EXPECT_NE(mode.c_lflag & ICANON, 0u);
    EXPECT_NE(mode.c_lflag & ISIG, 0u);
}

}  // namespace
