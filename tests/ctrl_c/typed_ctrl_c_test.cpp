// Ctrl-C typed as a key on the host's own terminal: it drops the line being
// typed (the session, its edited lines and history, goes on), and stops a
// /stats run with what it rolled, at the prompt (with colour on) or under
// --stats, whose exit status then says so.
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kPrompt;
using talorvex::testing::kUp;
using talorvex::testing::Terminal;
using talorvex::testing::typeAnEditedLine;

constexpr std::string_view kQuotedInsert = "\x16";  // Ctrl-V: the next key as it is, ESC included

// Standard error goes elsewhere: the line is still edited on the terminal.
TEST(ChatTerminalTest, EditedLinesHistoryAndCtrlC) {
    Terminal terminal({"--raw"}, "exec CHAT 2>/dev/null");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    typeAnEditedLine(terminal);
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    // Up brings the line back from the history.
    terminal.type(kUp);
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    // Ctrl-C drops the line being typed, whole as it may be; the session
    // goes on.
    terminal.type("(2d6)");
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("^C")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d4)\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D4}[/B] = [")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("{2D"), std::string::npos) << terminal.screen();
    // The editor has shown the typed line; the transcript does not repeat it.
    EXPECT_EQ(terminal.screen().find("[channel] you: (1d4)"), std::string::npos) << terminal.screen();

    // A line sent twice in a row is kept once, and an empty line not at
    // all: Up, Up reaches the line before. (Enter alone is no end of input.)
    for (const char* line : {"(1d2)\r", "(1d3)\r", "(1d3)\r", "\r"}) {
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        terminal.type(line);
    }
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type(kUp);
    terminal.type(kUp);
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D2}[/B] = [")) << terminal.screen();

    // Ctrl-D leaves, with the cursor on a line of its own.
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_TRUE(terminal.screen().ends_with("\n")) << terminal.screen();
}

// With colour on, what others wrote still reaches the terminal only as
// visible text, the trace shown on the terminal included, and a long
// /stats stops on Ctrl-C with what it rolled.
TEST(ChatTerminalTest, ColourOnControlsShownAndStatsStoppedByCtrlC) {
    Terminal terminal({"--trace", "/dev/tty"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d1)");
    terminal.type(kQuotedInsert);
    terminal.type("\x1b]0;PWNED");
    terminal.type(kQuotedInsert);
    terminal.type("\x07\r");
    // The module's trace repeats the message; on the terminal it is visible.
    // (It is shown beside the chat, not in step with it.)
    ASSERT_TRUE(terminal.waitFor("More!PLUGIN: onTextMessageEvent 1 2 1 you ^[]0;PWNED^G 0")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("PLUGIN: onTextMessageEvent 1 2 1 you (1d1)^[]0;PWNED^G 0"), std::string::npos);
    EXPECT_NE(terminal.screen().find("\x1b[31m1"), std::string::npos) << "the reply's red face";
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type("/bo");
    terminal.type(kQuotedInsert);
    terminal.type("\x1b[2Jgus\r");
    ASSERT_TRUE(terminal.waitFor("\x1b[2m-- unknown command /bo^[[2jgus;")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    // Once the progress line shows, a roll has been made: there is a report.
    terminal.type("/stats (3d6) 10000000\r");
    ASSERT_TRUE(terminal.waitFor("-- rolling (3d6): ")) << terminal.screen();
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("/stats stopped by Ctrl-C after ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("Verdict: ")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    // The Ctrl-C stopped that run only: the next runs to its end.
    terminal.type("/stats (1d6) 1000\r");
    ASSERT_TRUE(terminal.waitFor("Rolled (1d6) 1000 times through the module")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    // ESC reaches the screen only in the host's own colour codes.
    const std::string& screen = terminal.screen();
    for (std::size_t at = screen.find('\x1b', screen.find("PLUGIN:")); at != std::string::npos;
         at = terminal.screen().find('\x1b', at + 1)) {
        EXPECT_EQ(terminal.screen().compare(at, 2, "\x1b["), 0)
            << ::testing::PrintToString(terminal.screen().substr(at, 20));
    }
    EXPECT_EQ(terminal.screen().find("\x1b]0;PWNED"), std::string::npos) << terminal.screen();
}

// Keys typed while /stats runs wait for the next line, as a terminal keeps
// what is typed ahead of a busy program; those before the Ctrl-C go with
// it, as the terminal's own Ctrl-C drops them.
TEST(ChatTerminalTest, KeysTypedDuringStatsWaitForTheNextLine) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("/stats (3d6) 10000000\r");
    ASSERT_TRUE(terminal.waitForStoppableWork()) << terminal.screen();
    terminal.type("(2d");
    terminal.type("\x03(1d4)");
    ASSERT_TRUE(terminal.waitFor("/stats stopped by Ctrl-C after ")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    const std::size_t line = terminal.screen().rfind(kPrompt);
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D4}[/B] = [")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("(2d", line), std::string::npos) << terminal.screen();
}

// --stats stopped by Ctrl-C on a terminal tells the shell so. Stopped or
// not, the terminal gets its echo and line mode back.
TEST(ChatTerminalTest, StatsStoppedByCtrlCExitsWith130) {
    Terminal terminal({"--stats", "(3d6)", "10000000"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("-- rolling (3d6): ")) << terminal.screen();
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("/stats stopped by Ctrl-C after ")) << terminal.screen();
    EXPECT_EQ(terminal.waitForExit(), 130) << terminal.screen();
    EXPECT_EQ(terminal.mode().c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON});

    Terminal finished({"--stats", "(3d6)", "1000"});
    ASSERT_TRUE(finished.started());
    EXPECT_EQ(finished.waitForExit(), 0) << finished.screen();
    EXPECT_NE(finished.screen().find("Verdict: "), std::string::npos) << finished.screen();
    EXPECT_EQ(finished.mode().c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON});
}

}  // namespace
