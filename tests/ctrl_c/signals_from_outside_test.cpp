// Signals from outside to a host on a terminal: an interrupt (`kill -INT`,
// not the Ctrl-C key) ends an edited session without the half-typed line
// and leaves a plain read going; SIGTERM and SIGHUP put the terminal back
// and end with the signal's status.
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/own_temp_file.h"
#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kPrompt;
using talorvex::testing::ownTempFile;
using talorvex::testing::readFile;
using talorvex::testing::Terminal;
using talorvex::testing::untilFileHolds;
using talorvex::testing::untilSignalsTaken;

// An interrupt from outside (`kill -INT`, not Ctrl-C, which is a key) while
// a line is edited ends the session as the end of input would, as the line
// editor always did: the half-typed line is not sent.
TEST(ChatTerminalTest, AnInterruptFromOutsideEndsAnEditedSessionWithoutTheLine) {
    const std::string tracePath = ownTempFile("interrupted-edit-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d6) half");
    ASSERT_TRUE(terminal.waitFor("(1d6) half")) << terminal.screen();
    terminal.signal(SIGINT);
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_EQ(readFile(tracePath).find("half"), std::string::npos) << readFile(tracePath);
}

// Typed on a terminal that is not the program's own (`setsid`), a line is
// read as it comes; an interrupt from outside while it waits is no end of
// the input: the read carries on, and the line typed next is sent.
TEST(ChatTerminalTest, AnInterruptLeavesAPlainReadOfTheTerminalGoing) {
    const std::string logPath = ownTempFile("interrupted-log.txt");
    Terminal terminal(std::vector<std::string>{"--raw"}, "setsid -w CHAT </dev/tty >'" + logPath + "' 2>&1 & pid=$!; " +
                                                             untilFileHolds(logPath, "dice rolling area") +
                                                             "; kill -INT $pid; " + untilSignalsTaken("pid") +
                                                             "; echo interrupted; wait $pid; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("interrupted")) << terminal.screen();
    terminal.type("(1d1)\r");
    terminal.type("\x04");
    ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
    const std::string log = readFile(logPath);
    EXPECT_NE(log.find("[channel] you (via Talorvex): [B]{1D1}"), std::string::npos) << log;
}

// Asked to end at the prompt, or during /stats while Ctrl-C is read as a
// key: the terminal gets its echo and line editing back, the line is
// finished, and the exit status names the signal.
TEST(ChatTerminalTest, EndingSignalsRestoreTheTerminal) {
    struct Case {
        int number;
        int status;
        bool duringStats;
    };
    for (const Case& c : {Case{SIGTERM, 143, true}, Case{SIGHUP, 129, true}, Case{SIGTERM, 143, false}}) {
        Terminal terminal(std::vector<std::string>{});
        ASSERT_TRUE(terminal.started());
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        if (c.duringStats) {
            // A run before: each run takes the keys afresh.
            terminal.type("/stats (1d6) 100\r");
            ASSERT_TRUE(terminal.waitFor("Verdict: ")) << terminal.screen();
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
            terminal.type("/stats (3d6) 10000000\r");
            ASSERT_TRUE(terminal.waitFor("-- rolling (3d6): ")) << terminal.screen();
            ASSERT_EQ(terminal.mode().c_lflag & ECHO, 0u) << "Ctrl-C is a key while /stats runs";
        }
        terminal.signal(c.number);
        EXPECT_EQ(terminal.waitForExit(), c.status) << terminal.screen();
        const termios mode = terminal.mode();
        EXPECT_NE(mode.c_lflag & ECHO, 0u) << c.number << " " << c.duringStats;
        EXPECT_NE(mode.c_lflag & ICANON, 0u) << c.number << " " << c.duringStats;
        EXPECT_NE(mode.c_lflag & ISIG, 0u) << c.number << " " << c.duringStats;
        EXPECT_TRUE(terminal.screen().ends_with("\n")) << terminal.screen();
    }
}

// The chat piped on (`| cat`) while a person types on the terminal: asked
// to end mid-line, it still finishes the half-typed line there, so that
// what the shell writes next starts a line of its own.
TEST(ChatTerminalTest, AnEndingSignalFinishesTheLineWhenTheChatIsPiped) {
    // The shell and cat ignore the signal and stay to say when all ended.
    Terminal terminal(std::vector<std::string>{"--raw"}, "trap '' TERM; CHAT | cat; echo ended");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d6) half");
    ASSERT_TRUE(terminal.waitFor("(1d6) half")) << terminal.screen();
    terminal.signalForeground(SIGTERM);
    ASSERT_TRUE(terminal.waitFor("ended")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("(1d6) half\r\nended"), std::string::npos) << terminal.screen();
}

}  // namespace
