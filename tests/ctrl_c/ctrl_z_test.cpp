// Ctrl-Z, or a stop from outside (`kill -TSTP`), at the prompt and during
// /stats: the host stops with the terminal as it found it, and fg brings
// back the prompt and the half-typed line, or the run; bg lets the run roll
// on to its report.
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <string>

#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kPrompt;
using talorvex::testing::startALongStatsRun;
using talorvex::testing::stopTheStatsRunByCtrlC;
using talorvex::testing::Terminal;

// Ctrl-Z stops the host, at the prompt and during /stats, with the terminal
// as the host found it; after fg the prompt and the half-typed line are
// drawn again, and /stats goes on. (A shell with job control runs it.)
TEST(ChatTerminalTest, CtrlZStopsAndFgResumes) {
    Terminal terminal({"--raw"},
                      "set -m; CHAT; status=$?; while [ $status = 148 ]; do echo 'stopped: 148'; "
                      "read answer; fg; status=$?; done; echo \"ended: $status\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    const auto stopsWithTheTerminalRestored = [&] {
        terminal.type("\x1a");
        ASSERT_TRUE(terminal.waitFor("stopped: 148")) << terminal.screen();
        const termios mode = terminal.mode();
        EXPECT_NE(mode.c_lflag & ECHO, 0u);
        EXPECT_NE(mode.c_lflag & ICANON, 0u);
        EXPECT_NE(mode.c_lflag & ISIG, 0u);
        terminal.type("\r");
    };
    terminal.type("(1d6) half");
    stopsWithTheTerminalRestored();
    ASSERT_TRUE(terminal.waitFor(std::string(kPrompt) + "(1d6) half")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type(" more\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    EXPECT_NE(terminal.screen().find(std::string(kPrompt) + "(1d6) half more"), std::string::npos) << terminal.screen();

    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    startALongStatsRun(terminal);
    stopsWithTheTerminalRestored();
    ASSERT_TRUE(terminal.waitForStoppableWork()) << terminal.screen();
    // A key typed while /stats rolls goes with the Ctrl-C after it.
    terminal.type("x");
    stopTheStatsRunByCtrlC(terminal);
    terminal.type("\x04");
    EXPECT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
}

// Stopped from outside while a line is typed (`kill -TSTP`), and brought
// back with fg: the prompt and the half-typed line are drawn again, and the
// line goes on. (A shell with job control runs it.)
TEST(ChatTerminalTest, AStopFromOutsideAndFgBringBackTheLine) {
    Terminal terminal({"--raw"}, "set -m; CHAT; echo 'stopped'; read answer; fg; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d6) half");
    ASSERT_TRUE(terminal.waitFor("(1d6) half")) << terminal.screen();
    terminal.signalForeground(SIGTSTP);
    ASSERT_TRUE(terminal.waitFor("stopped")) << terminal.screen();
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor(std::string(kPrompt) + "(1d6) half")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type(" more\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    EXPECT_NE(terminal.screen().find(std::string(kPrompt) + "(1d6) half more"), std::string::npos) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
}

// Stopped by Ctrl-Z during /stats and sent on with bg, the host rolls on in
// the background to its report: only a job in the foreground touches the
// terminal's mode. (A sanitized build may take a minute.)
TEST(ChatTerminalTest, StatsSentToTheBackgroundRollsOnToItsReport) {
    Terminal terminal({"--raw"}, "set -m; CHAT; echo \"stopped: $?\"; bg; sleep 300");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("/stats (3d6) 1000000\r");
    ASSERT_TRUE(terminal.waitForStoppableWork()) << terminal.screen();
    terminal.type("\x1a");
    ASSERT_TRUE(terminal.waitFor("stopped: 148")) << terminal.screen();
    bool reported = false;
    for (int wait = 0; wait < 6 && !reported; ++wait) {
        reported = terminal.waitFor("Verdict: ");
    }
    EXPECT_TRUE(reported) << terminal.screen();
}

}  // namespace
