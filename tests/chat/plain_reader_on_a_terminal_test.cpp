// A terminal host built without the line editor (as the 32-bit Linux build
// is) with a person at the terminal: lines are read as the terminal hands
// them over, after a prompt. Typed at on a pseudo-terminal, key by key as a
// person would (tests/support/pty_terminal.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/own_temp_file.h"
#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kPrompt;
using talorvex::testing::ownTempFile;
using talorvex::testing::readFile;
using talorvex::testing::Terminal;

// The prompt shows on the terminal typed at, before any key, even with
// standard error sent elsewhere; each line typed is answered there.
TEST(ChatTerminalTest, WithoutTheLineEditorThePromptShowsWhereThePersonTypes) {
    const std::string errorsPath = ownTempFile("errors.txt");
    Terminal terminal({"--raw"}, "exec CHAT 2>'" + errorsPath + "'");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.screen();
    terminal.type("(1d1)\n");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D1}[/B] = ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_EQ(readFile(errorsPath).find(kPrompt), std::string::npos) << readFile(errorsPath);
}

}  // namespace
