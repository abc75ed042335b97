// A script's host run from a terminal: its input is read as a script's, not
// edited on the terminal; Ctrl-C, a signal then, ends it while it waits for
// input and stops its /stats with what was rolled; asked to end, it
// finishes the progress line, or writes nothing on a terminal it does not
// use. (Through pipes alone: scripts_host_test.cpp.)
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/holds_in_order.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::ownTempFile;
using talorvex::testing::readFile;
using talorvex::testing::Terminal;
using talorvex::testing::untilFileHolds;

// A script's input, its chat shown on the terminal: Ctrl-C while the host
// waits for input ends it as any program of the pipeline (the shell and the
// script's writer ignore Ctrl-C here, to tell what the host did); asked to
// end during /stats, it finishes the progress line for the shell's next.
TEST(ChatTerminalTest, AScriptShownOnTheTerminalEndsAsAPipelinesProgram) {
    // (The writer in the background holds the pipe open and leaves the
    // pipeline free to end with the host.)
    Terminal interrupted({"--raw"}, "trap '' INT; { sleep 10 & } | CHAT; echo \"ended: $?\"");
    ASSERT_TRUE(interrupted.started());
    ASSERT_TRUE(interrupted.waitFor("dice rolling area")) << interrupted.screen();
    interrupted.type("\x03");
    EXPECT_TRUE(interrupted.waitFor("ended: 130")) << interrupted.screen();

    // The shell sends the request once the test types Enter (unechoed).
    Terminal asked(std::vector<std::string>{},
                   "stty -echo; { echo '/stats (3d6) 10000000'; sleep 10 & } | CHAT & "
                   "pid=$!; read go; kill -TERM $pid; wait $pid; echo \"ended: $?\"");
    ASSERT_TRUE(asked.started());
    ASSERT_TRUE(asked.waitFor("-- rolling (3d6): ")) << asked.screen();
    asked.type("\r");
    EXPECT_TRUE(asked.waitFor("\nended: 143")) << asked.screen();
}

// Neither input nor transcript on the terminal (a script run from it):
// asked to end, the host leaves the terminal as it is.
TEST(ChatTerminalTest, AScriptsHostAskedToEndWritesNothingOnTheTerminal) {
    const std::string logPath = ownTempFile("ended-script-log.txt");
    // Input that never ends: a pipe the shell holds open and never writes.
    const std::string inputPath = ownTempFile("ended-script-input");
    Terminal terminal(std::vector<std::string>{"--raw"}, "mkfifo '" + inputPath + "'; exec 3<>'" + inputPath +
                                                             "'; CHAT <'" + inputPath + "' >'" + logPath + "' 2>&1 & " +
                                                             untilFileHolds(logPath, "dice rolling area") +
                                                             "; kill -TERM $!; wait $!; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("ended: 143")) << terminal.screen();
    EXPECT_TRUE(terminal.screen().starts_with("ended: 143")) << terminal.screen();
}

// Neither input nor transcript on the terminal (a script run from it):
// Ctrl-C is a signal then, and it stops /stats with what was rolled, as a
// typed Ctrl-C does; the session goes on with the rest of its input. (The
// shell itself would end on Ctrl-C; the trap keeps it for the echo.)
TEST(ChatTerminalTest, CtrlCStopsStatsOfAScript) {
    const std::string logPath = ownTempFile("script-log.txt");
    const std::string tracePath = ownTempFile("script-trace.txt");
    Terminal terminal(
        std::vector<std::string>{"--raw", "--trace", tracePath},
        "trap : INT; printf '/stats (3d6) 10000000\\n(1d4)\\n' | CHAT >'" + logPath + "' 2>&1; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    // Rolling has begun once the trace says it leaves the rolls out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readFile(tracePath).find("rolls of /stats (3d6) are left out") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << terminal.screen();
        terminal.watch(std::chrono::milliseconds(10));
    }
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
    const std::string log = readFile(logPath);
    for (const char* expected : {"-- /stats stopped by Ctrl-C after ", "Verdict: ", "{1D4}"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " in:\n" << log;
    }
}

// A script piped in while the host has a terminal of its own: the input is
// read as a script's, with no prompt and no editor, so the byte order mark
// a Windows editor saves at its start is dropped and its first line is a
// command.
TEST(ChatTerminalTest, AScriptPipedInFromATerminalIsReadAsAScript) {
    Terminal terminal({"--raw"}, "printf '\\357\\273\\277(1d1)\\n' | CHAT; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
    EXPECT_TRUE(talorvex::testing::holdsInOrder(
        terminal.screen(), {"[channel] you: (1d1)", "[channel] you (via Talorvex): [B]{1D1}[/B] = ["}))
        << terminal.screen();
    EXPECT_EQ(terminal.screen().find("you> "), std::string::npos) << terminal.screen();
}

}  // namespace
