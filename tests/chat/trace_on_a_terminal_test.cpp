// The trace shown on the terminal the chat is on (--trace /dev/tty): whole
// before the prompt, a line the module left unflushed too, and a clear line
// when there are no descriptors left to show it.
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kPrompt;
using talorvex::testing::Terminal;

// The trace shown on the same terminal (--trace /dev/tty) is written before
// the prompt, never after it: the person types beside the prompt.
TEST(ChatTerminalTest, TheTraceOnTheTerminalComesBeforeThePrompt) {
    Terminal terminal({"--raw", "--trace", "/dev/tty"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    // The module traces every character: a long line keeps the trace
    // coming while the chat would draw its prompt.
    const std::string longLine = "(1d6 " + std::string(400, 'x') + ")\r";
    const std::string longTraceEnd = ">[B]{1D6}[/B] = [";  // its last trace line: the reply
    const std::pair<std::string, std::string> lines[] = {{longLine, longTraceEnd},
                                                         {"no dice\r", "you no dice 0"},
                                                         {longLine, longTraceEnd},
                                                         {longLine, longTraceEnd},
                                                         {longLine, longTraceEnd}};
    for (const auto& [line, traceEnd] : lines) {
        const std::size_t before = terminal.screen().size();
        terminal.type(line);
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        // By the time the prompt is on the screen, so is the line's whole
        // trace, before it.
        const std::size_t prompt = terminal.screen().rfind(kPrompt);
        const std::size_t traced = terminal.screen().find(traceEnd, before);
        EXPECT_TRUE(traced != std::string::npos && traced < prompt)
            << ::testing::PrintToString(terminal.screen().substr(before));
    }
    // Lines typed in a burst are each answered in turn: waiting for the
    // trace never stalls the chat (sixty stalls would outlast the wait).
    std::string burst;
    for (int line = 0; line < 60; ++line) {
        burst += "(1d1)\r";
    }
    terminal.type(burst + "/nick done\r");
    EXPECT_TRUE(terminal.waitFor("-- you are now sending as done")) << terminal.screen();
    // How the host marks its place in the trace is its own affair.
    EXPECT_EQ(terminal.screen().find("^@"), std::string::npos) << terminal.screen();
}

// Out of descriptors for showing the trace on the terminal: the host says so
// and stops, rather than losing the trace or the chat.
TEST(ChatTerminalTest, NoDescriptorsToShowTheTraceGetsAClearLine) {
    // How many descriptors a run inherits depends on who starts it: the
    // limit is raised one at a time until the session runs (its input ends
    // at once). Below that, a run that reached the program ends with one
    // clear line, these two among them.
    std::set<std::string> lines;
    for (int limit = 4; limit <= 40; ++limit) {
        Terminal terminal({"--raw", "--trace", "/dev/tty"},
                          "exec </dev/null; ulimit -n " + std::to_string(limit) + "; exec CHAT");
        ASSERT_TRUE(terminal.started());
        const int status = terminal.waitForExit();
        if (status == 0) {
            break;
        }
        const std::string& screen = terminal.screen();
        if (!screen.starts_with("talorvex-chat: ")) {
            continue;  // too few for the system's loader, or a sanitizer's runtime, to start the program
        }
        EXPECT_EQ(status, 1) << limit << ": " << screen;
        EXPECT_EQ(screen.find("\r\n"), screen.size() - 2) << limit << ": " << screen;
        lines.insert(screen);
    }
    EXPECT_TRUE(lines.contains(
        "talorvex-chat: cannot keep the trace: cannot show the trace on /dev/tty: Too many open files\r\n"));
    EXPECT_TRUE(lines.contains(
        "talorvex-chat: cannot keep the trace: cannot redirect standard output to /dev/tty: Too many open files\r\n"));
}

// A module that leaves part of a line of its trace in its standard output's
// buffer still has it shown before the prompt: the host pushes it out first.
TEST(ChatTerminalTest, AnUnflushedTraceIsShownBeforeThePromptToo) {
    Terminal terminal({"--raw", "--trace", "/dev/tty"}, "", TALORVEX_LIFECYCLE_MODULE_PATH);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt("[channel] you> ")) << terminal.screen();
    terminal.type("part\r");
    ASSERT_TRUE(terminal.waitFor("message 1 2 0 1 you uid-you part 0\r\na line begun but not ended"))
        << terminal.screen();
    ASSERT_TRUE(terminal.readyAt("[channel] you> ")) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
}

}  // namespace
