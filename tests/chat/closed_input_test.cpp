// Standard input closed is input that has ended. (On a terminal:
// closed_input_on_a_terminal_test.cpp.)
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include "tests/support/pipe_runner.h"
#include "tests/support/windows_gaps.h"

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::quoted;
using talorvex::testing::runChat;

// Standard input closed (`<&-`) is input that has ended; the module file
// then opens as descriptor 0.
TEST(ChatPipeTest, AClosedInputIsAnEndedOne) {
    TALORVEX_NOT_ON_WINDOWS("closing a descriptor is a POSIX shell's");
    const ChatRun run = runChat("--raw --module " + quoted(TALORVEX_MODULE_PATH), "", "<&- 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with("This is your private dice rolling area.\n")) << run.output;
}

}  // namespace
