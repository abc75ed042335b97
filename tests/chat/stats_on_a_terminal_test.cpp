// /stats in a background job of a terminal rolls to its report without
// taking the terminal's keys. (Stopped by Ctrl-C or Ctrl-Z: tests/ctrl_c/.)
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>

#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::Terminal;

// /stats in a background job rolls without taking the terminal's keys: only
// the foreground job may change the terminal's mode (a job in the background
// that tries is stopped).
TEST(ChatTerminalTest, StatsInABackgroundJobLeavesTheTerminalAlone) {
    Terminal terminal({"--stats", "(1d6)", "100000"}, "set -m; CHAT & wait $!; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("Verdict: "), std::string::npos) << terminal.screen();
}

}  // namespace
