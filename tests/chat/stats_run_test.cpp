// A /stats run against a scripted module: what it shows when the module
// answers, when it does not, on a watched screen (the progress line), and how
// wide its report is. (Ctrl-C stopping it: tests/ctrl_c/stats_run_stopped_test.cpp.)
#include "chat/stats_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chat/trace_pause.h"
#include "host/stdout_redirect.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/stats_run_fixture.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif
#include "tests/support/windows_gaps.h"

namespace talorvex::chat {
namespace {

TEST_F(StatsRunTest, AnAnsweredRunShowsItsReportAtOnce) {
    EXPECT_EQ(run(600), StatsOutcome::Shown);
    // One message goes to the module for each roll asked for.
    EXPECT_EQ(module_.sent, 600);
    // Reaches the screen before the run returns, though the screen is a file.
    const std::string shown = seen();
    EXPECT_TRUE(holds(shown, "Rolled (1d6) 600 times through the module"));
    EXPECT_TRUE(holds(shown, "Verdict:"));
    // 600 rolls is far below the 100000 from which a watched run draws its progress line, so no
    // carriage return may appear.
    EXPECT_TRUE(lacks(shown, "\r")) << "a progress line where nobody watches";
}

// Messages before `at` get one ordinary die reply and message `at` gets the case's replies; the
// run must stop right there with NotRolled, print only the notice, and pass an answer on to
// module.shown only when the first message is refused.
TEST_F(StatsRunTest, AModuleThatDoesNotRollEachMessageGetsItsNotice) {
    struct Case {
        const char* what;
        long at;  // the message answered so; one die to those before
        std::vector<std::string> replies;
        const char* notice;
        std::vector<std::string> shown;  // the module's answers shown as the session shows them
    };
    // A refusal is shown only on message 1: the same answer at message 3 gets the one-reply notice
    // and nothing shown, as do two replies and a 9 for a six-sided die.
    const std::vector<Case> cases = {
        {"no reply",
         3,
         {},
         "-- /stats: the module did not answer (1d6): it is not a dice command the module reads\n",
         {}},
        {"a refusal",
         1,
         {"Too many dice"},
         "-- /stats: the module would not roll (1d6); its answer is above\n",
         {"Too many dice"}},
        {"a refusal later",
         3,
         {"Too many dice"},
         "-- /stats: (1d6) did not get exactly one dice reply; give one command\n",
         {}},
        {"two replies",
         1,
         {oneDieReply(2), oneDieReply(3)},
         "-- /stats: (1d6) did not get exactly one dice reply; give one command\n",
         {}},
        {"a first reply that reads as dice but cannot be",
         1,
         {oneDieReply(9)},
         "-- /stats: (1d6) did not get exactly one dice reply; give one command\n",
         {}},
        {"a reply to another command",
         3,
         {"[B]{1D20}[/B] = [17] = 17"},
         "-- /stats: (1d6) did not get exactly one dice reply; give one command\n",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedModule module;
        // Messages are numbered from 1, so at = 1 gives the case's replies to the very first
        // message.
        module.repliesTo = [&](long n) { return n < c.at ? std::vector<std::string>{oneDieReply(4)} : c.replies; };
        std::FILE* out = testing::ownTempStream();
        EXPECT_EQ(runStats(module, StatsScreen{out, false, nullptr, nullptr}, stats::StatsRequest{"(1d6)", 50}),
                  StatsOutcome::NotRolled);
        EXPECT_EQ(module.sent, c.at) << "the run went on past a message it cannot count";
        std::rewind(out);
        std::string shown(4096, '\0');
        // fread may return fewer bytes than the 4096 asked for, so the string is cut to what it
        // got and holds exactly what the run wrote.
        shown.resize(std::fread(shown.data(), 1, shown.size(), out));
        std::fclose(out);
        EXPECT_EQ(shown, c.notice);
        EXPECT_EQ(module.shown, c.shown);
    }
}

// COLUMNS as a test sets it, put back as it was.
class ColumnsSetting {
public:
    // An optional is used so that an unset COLUMNS can be told apart from one set to an empty
    // string.
    ColumnsSetting() {
        if (const char* before = std::getenv("COLUMNS")) {
            saved_ = before;
        }
    }
    // The value seen at construction is put back, and the variable is removed if it was unset
    // then.
    ~ColumnsSetting() { set(saved_ ? saved_->c_str() : nullptr); }
    ColumnsSetting(const ColumnsSetting&) = delete;
    ColumnsSetting& operator=(const ColumnsSetting&) = delete;

    // On Windows _putenv_s with an empty value removes the variable, so nullptr and "" both leave
    // COLUMNS unset there.
    static void set(const char* value) {
#if defined(_WIN32)
        _putenv_s("COLUMNS", value != nullptr ? value : "");
#else
        if (value != nullptr) {
            setenv("COLUMNS", value, 1);
        } else {
            unsetenv("COLUMNS");
        }
#endif
    }

private:
    std::optional<std::string> saved_;
};

// The longest line of the text (the histogram's: one short of the width).
std::size_t widestLine(const std::string& text) {
    std::size_t widest = 0;
    std::istringstream lines(text);
    // getline drops each '\n', and a last line without one still counts; sizes are in bytes, not
    // screen columns.
    for (std::string line; std::getline(lines, line);) {
        widest = std::max(widest, line.size());
    }
    return widest;
}

TEST_F(StatsRunTest, AWatchedLongRunShowsItsProgressLineByLineThenClearsIt) {
    // From a hundred thousand rolls a person watching sees each percent as
    // it is reached, on one line rewritten in place.
    std::vector<std::string> seenWhileRolling;
    // The hook runs as each message is sent, so at 1002 and 99902 the screen is caught just after
    // 1% and 99% were drawn.
    module_.whenSent = [&](long n) {
        if (n == 1002 || n == 99902) {
            seenWhileRolling.push_back(seen());
        }
    };
    EXPECT_EQ(run(100000, true), StatsOutcome::Shown);
    ASSERT_EQ(seenWhileRolling.size(), 2u);
    // The percentage has no line end after it: each one is drawn after a carriage return, over the
    // one before.
    EXPECT_TRUE(seenWhileRolling[0].ends_with("\r-- rolling (1d6): 1% (Ctrl-C stops)"));
    EXPECT_TRUE(seenWhileRolling[1].ends_with("\r-- rolling (1d6): 99% (Ctrl-C stops)"));

    const std::string shown = seen();
    std::string progress;
    // The percentages 0 to 99 are drawn once each, each after a '\r', and 100 never is: "\r\x1b[K"
    // clears the line instead.
    for (int percent = 0; percent < 100; ++percent) {
        progress += "\r-- rolling (1d6): " + std::to_string(percent) + "% (Ctrl-C stops)";
    }
    // If "\x1b[K" is missing, npos + 3 wraps around to 2, the prefix is two bytes long, and the
    // comparison fails.
    EXPECT_EQ(shown.substr(0, shown.find("\x1b[K") + 3), progress + "\r\x1b[K");
    EXPECT_TRUE(holds(shown, "Rolled (1d6) 100000 times"));

    // Shorter, or not watched: no progress line.
    for (const auto& [rolls, render] : {std::pair{99999L, true}, std::pair{100000L, false}}) {
        SCOPED_TRACE(rolls);
        std::FILE* out = testing::ownTempStream();
        ScriptedModule module;
        EXPECT_EQ(runStats(module, StatsScreen{out, render, nullptr, nullptr}, stats::StatsRequest{"(1d6)", rolls}),
                  StatsOutcome::Shown);
        // After the run the write position is at the end of the stream, so ftell gives the number
        // of bytes to read back.
        const long size = std::ftell(out);
        std::rewind(out);
        std::string text(static_cast<std::size_t>(size), '\0');
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        EXPECT_TRUE(lacks(text, "rolling"));
        EXPECT_TRUE(lacks(text, "\r"));
    }
}

// The progress line never wraps on a narrow screen (each rewrite would leave
// a row behind): a long command is cut first, then the Ctrl-C hint, and the
// percentage stays to the last.
TEST_F(StatsRunTest, TheProgressLineFitsTheScreen) {
    // Puts COLUMNS back when the test ends, after the cases below have each set it.
    ColumnsSetting columns;
    // A command of 88 bytes, an "\xc3\xa9" (two bytes) after its first 65.
    const std::string longCommand = "(1d6 " + std::string(60, 'x') + "\xc3\xa9" + std::string(20, 'y') + ")";
    const std::string xs = "(1d6 " + std::string(60, 'x');
    struct Case {
        const char* columns;
        std::string command;
        std::string last;  // the last progress line
    };
    // Width 37 fits the full 36-byte line. At 21 the limit is 20 bytes: 11 for "-- rolling ", then
    // "(" and "...", then ": 99%". At 102 the line is 101 bytes with the two-byte letter; at 101
    // the letter is dropped whole instead of split, leaving 99 bytes. At 42, dropping the hint
    // keeps 17 x's where the hint would have left fewer.
    const Case cases[] = {
        {"37", "(1d6)", "-- rolling (1d6): 99% (Ctrl-C stops)"},
        {"36", "(1d6)", "-- rolling (1d6): 99%"},
        {"22", "(1d6)", "-- rolling (1d6): 99%"},
        {"21", "(1d6)", "-- rolling (...: 99%"},
        {"20", "(1d6)", "99%"},
        {"3", "(1d6)", "99"},
        {"1", "(1d6)", "9"},
        {"102", longCommand, "-- rolling " + xs + "\xc3\xa9...: 99% (Ctrl-C stops)"},
        {"101", longCommand, "-- rolling " + xs + "...: 99% (Ctrl-C stops)"},  // never half a letter
        {"43", longCommand, "-- rolling (1d6 xxx...: 99% (Ctrl-C stops)"},
        {"42", longCommand, "-- rolling (1d6 " + std::string(17, 'x') + "...: 99%"},
        {"21", longCommand, "-- rolling (...: 99%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.columns) + " " + c.command);
        ColumnsSetting::set(c.columns);
        std::FILE* out = testing::ownTempStream();
        ScriptedModule module;
        module.command = c.command;
        // The faces go around 2, 3, 4, 5, so the rolls vary.
        module.repliesTo = [](long n) { return std::vector<std::string>{oneDieReply(static_cast<int>(n % 4) + 2)}; };
        EXPECT_EQ(runStats(module, StatsScreen{out, true, nullptr, nullptr}, stats::StatsRequest{c.command, 100000}),
                  StatsOutcome::Shown);
        const long size = std::ftell(out);
        std::rewind(out);
        std::string text(static_cast<std::size_t>(size), '\0');
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        // Everything before the clearing sequence is the progress output, and the last rewrite
        // follows its final '\r'.
        const std::size_t end = text.find("\r\x1b[K");
        ASSERT_NE(end, std::string::npos) << text;
        const std::string progress = text.substr(0, end);
        EXPECT_EQ(progress.substr(progress.rfind('\r') + 1), c.last);
        // Each stretch between carriage returns may be at most the width less one byte. The max
        // with 2 keeps that limit at 1 when COLUMNS is 1, matching "9".
        for (std::size_t at = 0; at < progress.size(); at = progress.find('\r', at) + 1) {
            const std::size_t next = progress.find('\r', at);
            EXPECT_LE((next == std::string::npos ? progress.size() : next) - at,
                      std::max(std::stoul(c.columns), 2ul) - 1);
            if (next == std::string::npos) {
                break;
            }
        }
    }
}

TEST_F(StatsRunTest, TheRollsAreLeftOutOfTheTraceWhichSaysSo) {
    const std::string tracePath = testing::ownTempFile("trace");
    // Flushing first keeps stdout's earlier buffered output out of the trace file.
    std::fflush(stdout);
    std::string error;
    auto redirect = host::StdoutRedirect::toFile(tracePath, error);
    ASSERT_NE(redirect, nullptr) << error;
    // Every message prints a line of its own, so any roll that reached the trace would show there.
    module_.whenSent = [](long n) { std::printf("the module traces message %ld\n", n); };
    std::printf("before\n");
    TracePause pause(*redirect);
    const StatsOutcome outcome = run(5, false, nullptr, &pause);
    std::printf("after\n");
    // Restored before the file is read, so everything printed has reached it.
    redirect->restore();
    EXPECT_EQ(outcome, StatsOutcome::Shown);
    EXPECT_EQ(testing::readFile(tracePath),
              "before\n-- talorvex-chat: the 5 rolls of /stats (1d6) are left out of this trace\nafter\n");
}

TEST_F(StatsRunTest, TheReportIsAsWideAsCOLUMNSSaysWithinBounds) {
    // The screen here is a file, so COLUMNS tells the width, if it can.
    ColumnsSetting columns;
    struct Case {
        const char* columns;
        std::size_t widest;
    };
    // From the widths expected: unset, zero, negative or empty COLUMNS give 79 (80 less one);
    // "50x" is read as 50; 5000 is held to 999.
    for (const Case& c : {Case{nullptr, 79}, Case{"50", 49}, Case{"0", 79}, Case{"-40", 79}, Case{"50x", 49},
                          Case{"", 79}, Case{"5000", 999}}) {
        SCOPED_TRACE(c.columns != nullptr ? c.columns : "(unset)");
        ColumnsSetting::set(c.columns);
        std::FILE* out = testing::ownTempStream();
        ScriptedModule module;
        EXPECT_EQ(runStats(module, StatsScreen{out, false, nullptr, nullptr}, stats::StatsRequest{"(1d6)", 3000}),
                  StatsOutcome::Shown);
        const long size = std::ftell(out);
        std::rewind(out);
        std::string text(static_cast<std::size_t>(size), '\0');
        text.resize(std::fread(text.data(), 1, text.size(), out));
        std::fclose(out);
        EXPECT_EQ(widestLine(text), c.widest);
    }
}

TEST_F(StatsRunTest, OnATerminalTheReportIsAsWideAsTheTerminal) {
    TALORVEX_NOT_ON_WINDOWS("a pseudo-terminal is Linux's");
#if !defined(_WIN32)
    ColumnsSetting columns;
    // COLUMNS says 50, yet the expected widths follow the terminal's size set below.
    ColumnsSetting::set("50");  // the terminal's own width comes first
    // Lines are never cut shorter than 20 columns, however narrow the terminal.
    for (const auto& [width, widest] : {std::pair{60, 59}, std::pair{1, 20}}) {
        SCOPED_TRACE(width);
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(terminal, 0);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(width);
        ASSERT_EQ(ioctl(terminal, TIOCSWINSZ, &size), 0);
        termios mode{};
        ASSERT_EQ(tcgetattr(terminal, &mode), 0);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // line ends as written
        ASSERT_EQ(tcsetattr(terminal, TCSANOW, &mode), 0);
        std::string text;
        // The master side is drained at the same time as the run writes, so a full pseudo-terminal
        // buffer cannot block the run.
        std::thread reader([&] {
            char chunk[4096];
            // read returns 0 or fails once the terminal side is closed, which ends the loop.
            for (ssize_t got; (got = read(master, chunk, sizeof chunk)) > 0;) {
                text.append(chunk, static_cast<std::size_t>(got));
            }
        });
        // fdopen hands the descriptor to the stream, so the fclose below closes the terminal side
        // too.
        std::FILE* out = fdopen(terminal, "w");
        ScriptedModule module;
        EXPECT_EQ(runStats(module, StatsScreen{out, false, nullptr, nullptr}, stats::StatsRequest{"(1d6)", 3000}),
                  StatsOutcome::Shown);
        std::fclose(out);  // the reader then reads to the end
        reader.join();
        close(master);
        // Width 60 gives 59, while width 1 still gives 20.
        EXPECT_EQ(widestLine(text), static_cast<std::size_t>(widest));
    }
#endif
}

}  // namespace
}  // namespace talorvex::chat
