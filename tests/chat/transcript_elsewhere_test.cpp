// The transcript sent elsewhere while a person types: through tee, or into
// a file; the line is still edited on the terminal (or read after a prompt
// on standard error), and the transcript holds each typed line.
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/holds_in_order.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kPrompt;
using talorvex::testing::ownTempFile;
using talorvex::testing::readFile;
using talorvex::testing::startALongStatsRun;
using talorvex::testing::stopTheStatsRunByCtrlC;
using talorvex::testing::Terminal;
using talorvex::testing::typeAnEditedLine;

// `| tee log`: the line is still edited on the terminal, the log gets the
// transcript, the prompt never lands inside a transcript line (though tee
// is late to start reading), and Ctrl-C during /stats leaves tee running.
TEST(ChatTerminalTest, ATranscriptThroughTeeKeepsEditingAndTee) {
    const std::string logPath = ownTempFile("tee-log.txt");
    Terminal terminal({"--raw"}, "CHAT | { sleep 0.1; exec tee '" + logPath + "'; }; echo \"pipeline ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    typeAnEditedLine(terminal);
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    startALongStatsRun(terminal);
    stopTheStatsRunByCtrlC(terminal);
    terminal.type("(1d4)\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D4}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    ASSERT_TRUE(terminal.waitFor("pipeline ended: 0")) << "tee lived on\n" << terminal.screen();
    terminal.waitForExit();

    const std::string log = readFile(logPath);
    for (const char* line : {"[channel] you: (1d6)\n", "/stats stopped by Ctrl-C after ", "[channel] you: (1d4)\n",
                             "(via Talorvex): [B]{1D4}[/B] = ["}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in the log:\n" << log;
    }
    EXPECT_EQ(log.find(kPrompt), std::string::npos) << "prompts stay out of the log:\n" << log;
    // Every transcript line starts a line of the screen: no prompt before it.
    for (const std::string line : {"Loaded Talorvex", "[channel] you: "}) {
        for (std::size_t at = terminal.screen().find(line); at != std::string::npos;
             at = terminal.screen().find(line, at + 1)) {
            EXPECT_TRUE(at == 0 || terminal.screen()[at - 1] == '\n') << terminal.screen().substr(at - 20, 60);
        }
    }
}

// The transcript and errors in files while a person types: the line is
// edited on the process's own terminal, or, where it has none, on standard
// error when that is the terminal typed at, or else read as it comes after
// a prompt on standard error, never in the transcript; either way the
// transcript holds each typed line.
TEST(ChatTerminalTest, ATranscriptInAFileStillHoldsTheTypedLines) {
    struct Case {
        const char* shell;  // how the host is started, its transcript going to LOG
        bool edited;        // on the screen
        bool prompted;      // whether the log holds prompts too
    };
    for (const Case& c :
         {Case{"CHAT >LOG 2>/dev/null", true, false}, Case{"setsid -w CHAT >LOG", true, false},
          Case{"setsid -w CHAT >LOG 2>&1", false, true}, Case{"setsid -w CHAT >LOG 2>/dev/null", false, false}}) {
        const std::string logPath = ownTempFile("transcript-log.txt");
        std::string shell = c.shell;
        shell.replace(shell.find("LOG"), 3, "'" + logPath + "'");
        Terminal terminal({"--raw"}, shell + "; echo \"ended: $?\"");
        ASSERT_TRUE(terminal.started());
        if (c.edited) {
            // Edited on the screen: Ctrl-D is read once the editor is back.
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        }
        terminal.type("(1d1)\r");
        if (c.edited) {
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        }
        terminal.type("\x04");
        ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
        const std::string log = readFile(logPath);
        EXPECT_TRUE(
            talorvex::testing::holdsInOrder(log, {"[channel] you: (1d1)\n", "[channel] you (via Talorvex): [B]{1D1}"}))
            << c.shell << ":\n"
            << log;
        EXPECT_EQ(log.find(kPrompt) != std::string::npos, c.prompted) << c.shell << ":\n" << log;
        if (!c.prompted) {
            // The line that Ctrl-D ends is the terminal's: the transcript's
            // last line is the module's answer.
            EXPECT_FALSE(log.ends_with("\n\n")) << c.shell << ":\n" << log;
        }
    }
}

}  // namespace
