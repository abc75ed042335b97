// Standard input closed while the chat is shown on a terminal: the session
// ends as at the end of input. (Through pipes: closed_input_test.cpp.)
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>

#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::Terminal;

// Input closed (`<&-`) while the chat is shown on a terminal: the session
// ends at once, as at the end of input, and never reads the terminal's keys.
TEST(ChatTerminalTest, AClosedInputEndsTheSessionOnATerminalToo) {
    Terminal terminal({"--raw"}, "exec CHAT <&-");
    ASSERT_TRUE(terminal.started());
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
}

}  // namespace
