// /stats and --stats in a session: the report of rolls made through the
// module, what it will not roll, the report as narrow as a terminal gets,
// and the rolls left out of the trace. (The run itself against a scripted
// module: stats_run_test.cpp; on a terminal: stats_on_a_terminal_test.cpp.)
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::kColumns40;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::runChat;

TEST(ChatPipeTest, StatisticsOfRollsThroughTheModule) {
    const std::string module = "--raw --module " + quoted(TALORVEX_MODULE_PATH);
    const std::string tracePath = ownTempFile("stats-trace.txt");
    const ChatRun run =
        runChat(module + " --trace " + quoted(tracePath),
                "/stats (2d6+1) 3000\n/stats (1001d6) 10\n/stats (1d0) 5\n/stats (1d6)\n/stats (1d6) 0\n"
                "/stats (1d6)(1d6) 5\n(1d4)\n");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* expected : {
             "Rolled (2d6+1) 3000 times through the module: 2 dice of 6 sides each time.\n",
             "Totals (with the modifier +1): # rolled, | where fair dice put the bar's end\n",
             "Chi-square for the faces: ",
             "Chi-square for the totals: ",
             "Verdict: at the 1% level, ",
             "[channel] you (via Talorvex): [B]{1001D6}[/B] = not rolled: at most 1000 dice\n"
             "-- /stats: the module would not roll (1001d6); its answer is above\n",
             "-- /stats: the module did not answer (1d0): it is not a dice command the module reads\n",
             "-- /stats needs a dice command and a number of rolls, for example /stats (3d6) 100000\n",
             "-- /stats: the number of rolls must be from 1 to 10000000\n",
             "-- /stats: (1d6)(1d6) did not get exactly one dice reply; give one command\n",
         }) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << "missing: " << expected << "\nin:\n" << run.output;
    }
    // The rolls are not shown one by one, and a script gets no progress line.
    for (const char* unexpected : {"[channel] you: (2d6+1)", "-- rolling", "\x1b"}) {
        EXPECT_EQ(run.output.find(unexpected), std::string::npos) << unexpected << " in:\n" << run.output;
    }
    // The lowest total, 2 + 1, is the histogram's first row.
    EXPECT_NE(run.output.find("\n   3 #"), std::string::npos) << run.output;
    // As narrow as a terminal gets: every line of the report fits.
    const ChatRun narrow = runChat(module, "/stats (2d6+1) 3000\n", "2>&1", kColumns40);
    const std::size_t reportStart = narrow.output.find("Rolled (2d6+1)");
    ASSERT_NE(reportStart, std::string::npos) << narrow.output;
    for (std::size_t at = reportStart, end; (end = narrow.output.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = narrow.output.substr(at, end - at);
        EXPECT_LT(line.size(), 40u) << line;
    }
    // Each histogram row, totals 3 to 13, is one line of the screen.
    const std::size_t rows = narrow.output.find("\n   3 #");
    ASSERT_NE(rows, std::string::npos) << narrow.output;
    for (std::size_t at = rows + 1, end;
         (end = narrow.output.find('\n', at)) < narrow.output.find("Chi-square for the t"); at = end + 1) {
        EXPECT_NE(narrow.output.substr(at, end - at).find("  fair "), std::string::npos)
            << narrow.output.substr(at, end - at);
    }
    // A run's rolls stay out of the trace, which says so; the trace goes on
    // after it.
    const std::string trace = talorvex::testing::readFile(tracePath);
    EXPECT_NE(trace.find("-- talorvex-chat: the 3000 rolls of /stats (2d6+1) are left out of this trace\n"),
              std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("Dice: 2 D 6"), std::string::npos) << trace.substr(0, 2000);
    EXPECT_NE(trace.find("Dice: 1 D 4"), std::string::npos) << trace.substr(0, 2000);

    const ChatRun option = runChat(module + " --stats " + quoted("(1d20)") + " 500", "(1d6)\n");
    EXPECT_EQ(option.status, 0) << option.output;
    EXPECT_NE(option.output.find("Rolled (1d20) 500 times"), std::string::npos) << option.output;
    EXPECT_EQ(option.output.find("[channel] you: (1d6)"), std::string::npos) << "--stats leaves without reading input";
    EXPECT_EQ(runChat(module + " --stats " + quoted("(1d20)") + " none", "").status, 2);
    // A command the module will not roll tells the shell so.
    const ChatRun refused = runChat(module + " --stats " + quoted("(1001d6)") + " 5", "");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("-- /stats: the module would not roll (1001d6)"), std::string::npos)
        << refused.output;
}

}  // namespace
