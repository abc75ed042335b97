// Lines edited as in a shell, whatever the locale: the history of the last
// thousand lines, letters of any language typed, edited and sent, bytes
// that are no UTF-8 dropped, and the terminal's own settings as the
// person had them once the session is over. (A line dropped by Ctrl-C:
// tests/ctrl_c/typed_ctrl_c_test.cpp; the window's size: window_size_test.cpp.)
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "tests/support/own_temp_file.h"
#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kLeft;
using talorvex::testing::kPrompt;
using talorvex::testing::kUp;
using talorvex::testing::ownTempFile;
using talorvex::testing::readFile;
using talorvex::testing::Terminal;

// The history keeps the last thousand lines: after 1001, Up as often goes
// no further back than the second.
TEST(ChatTerminalTest, TheHistoryKeepsTheLastThousandLines) {
    const std::string tracePath = ownTempFile("history-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    for (int line = 1; line <= 1001; ++line) {
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        terminal.type("line " + std::to_string(line) + "\r");
    }
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    std::string keys;
    for (int up = 0; up < 1001; ++up) {
        keys += kUp;
    }
    terminal.type(keys + "\r");
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    const std::string trace = readFile(tracePath);
    const auto sent = [&](const std::string& line) {
        int times = 0;
        for (std::size_t at = trace.find(" you " + line + " 0\n"); at != std::string::npos;
             at = trace.find(" you " + line + " 0\n", at + 1)) {
            ++times;
        }
        return times;
    };
    EXPECT_EQ(sent("line 1"), 1);
    EXPECT_EQ(sent("line 2"), 2);
    EXPECT_EQ(sent("line 3"), 1);
}

// Letters outside ASCII are typed, edited and sent whole, though the
// environment names no locale; the trace shows what the module got.
TEST(ChatTerminalTest, AnyLanguageIsTypedEditedAndSent) {
    const std::string tracePath = ownTempFile("terminal-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("/nick Jos\xc3\xa9\r");
    ASSERT_TRUE(terminal.waitFor("-- you are now sending as Jos\xc3\xa9 (")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt("[channel] Jos\xc3\xa9> ")) << terminal.screen();
    // "(1d6) ¡olé!", then Left twice and BackSpace: the "l" goes. A letter
    // of several bytes is drawn once, when its last byte comes: nothing of
    // the line is wiped and drawn again for the bytes before it.
    const std::size_t typedFrom = terminal.screen().size();
    terminal.type("(1d6) \xc2\xa1ol\xc3\xa9!");
    ASSERT_TRUE(terminal.waitFor("(1d6) \xc2\xa1ol\xc3\xa9!")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("\x1b[J", typedFrom), std::string::npos) << terminal.screen();
    terminal.type(kLeft);
    terminal.type(kLeft);
    terminal.type("\x7f\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt("[channel] Jos\xc3\xa9> ")) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_NE(readFile(tracePath).find("PLUGIN: onTextMessageEvent 1 2 2 Jos\xc3\xa9 (1d6) \xc2\xa1o\xc3\xa9! 0\n"),
              std::string::npos)
        << readFile(tracePath);
}

// Bytes typed that are not UTF-8 are dropped, as the line editor always
// dropped them: a byte that begins no character, and a character cut short,
// though the byte that cut it short begins a character of its own.
TEST(ChatTerminalTest, BytesThatAreNotUtf8AreDropped) {
    const std::string tracePath = ownTempFile("not-utf8-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type(
        "(1\xff"
        "d\xc3"
        "6) \xe2\x82\xc3\xa9!\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_NE(readFile(tracePath).find("PLUGIN: onTextMessageEvent 1 2 1 you (1d6) \xc3\xa9! 0\n"), std::string::npos)
        << readFile(tracePath);
}

// The editor changes the terminal's settings while a line is typed, and to
// its own idea of a terminal in between: a session ended by Ctrl-D leaves
// them as the person had them.
TEST(ChatTerminalTest, TheTerminalsOwnSettingsOutlastTheSession) {
    Terminal terminal({"--raw"}, "stty -echoctl -iexten echonl; exec CHAT");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d1)\r");
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    const termios mode = terminal.mode();
    EXPECT_EQ(mode.c_lflag & (ECHOCTL | IEXTEN | ECHONL), tcflag_t{ECHONL});
}

}  // namespace
