#include "stats/roll_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stats/reply_reader.h"
#include "tests/support/holds_in_order.h"
#include "tests/support/reply_of.h"

namespace talorvex::stats {
namespace {

TEST(RollStatisticsTest, TheVerdictFollowsTheFaces) {
    const auto reportFor = [](const std::vector<int>& faces) {
        RollStatistics statistics;
        for (const int face : faces) {
            EXPECT_TRUE(statistics.add(replyOf(6, {face})));
        }
        return statistics.report("(1d6)", 80);
    };
    std::vector<int> even, loaded;
    for (int i = 0; i < 600; ++i) {
        even.push_back(i % 6 + 1);
        loaded.push_back(i % 3 == 0 ? 6 : i % 6 + 1);
    }
    const std::string fair = reportFor(even);
    EXPECT_NE(fair.find("Rolled (1d6) 600 times through the module: 1 die of 6 sides each time.\n"), std::string::npos)
        << fair;
    EXPECT_NE(fair.find("Chi-square for the faces: 0.00 with 5 degrees of freedom, p = 1.0000\n"), std::string::npos)
        << fair;
    EXPECT_NE(fair.find("Verdict: at the 1% level, nothing here suggests the dice are unfair.\n"), std::string::npos)
        << fair;
    // One die is one test, which flags fair dice once in 100 runs.
    EXPECT_NE(reportFor(loaded).find("Verdict: at the 1% level, these rolls are unlikely from fair dice (fair dice "
                                     "end here in about one run in 100; roll again to see).\n"),
              std::string::npos)
        << reportFor(loaded);
}

// Whole reports of small, fully chosen sets of rolls: every count, share and
// bar of the faces table and the totals histogram, at a wide terminal and at
// narrow ones, where the columns give way and the bars shrink.
TEST(RollStatisticsTest, SmallReportsAreExact) {
    struct Case {
        const char* command;
        std::int64_t sides, modifier;
        std::vector<std::vector<std::int64_t>> replies;
        int width;
        const char* report;
    };
    // Every pair of 2d6 once, and four pairs more.
    std::vector<std::vector<std::int64_t>> pairs;
    for (std::int64_t first = 1; first <= 6; ++first) {
        for (std::int64_t second = 1; second <= 6; ++second) {
            pairs.push_back({first, second});
        }
    }
    pairs.insert(pairs.end(), {{6, 6}, {6, 5}, {1, 1}, {3, 4}});
    const Case cases[] = {
        {"(2d6-2)", 6, -2, pairs, 80, R"(
Rolled (2d6-2) 40 times through the module: 2 dice of 6 sides each time.$
Faces, per die (expected 6.7 each):$
  face  die 1                 die 2               $
     1  7 (+5.00%)            7 (+5.00%)          $
     2  6 (-10.00%)           6 (-10.00%)         $
     3  7 (+5.00%)            6 (-10.00%)         $
     4  6 (-10.00%)           7 (+5.00%)          $
     5  6 (-10.00%)           7 (+5.00%)          $
     6  8 (+20.00%)           7 (+5.00%)          $
Chi-square for the faces: 0.70 with 10 degrees of freedom, p = 1.0000$
Totals (with the modifier -2): # rolled, | where fair dice put the bar's end$
   0 ##########|######                                              2  fair 1.1$
   1 #################  |                                           2  fair 2.2$
   2 ##########################   |                                 3  fair 3.3$
   3 ###################################    |                       4  fair 4.4$
   4 ############################################    |              5  fair 5.6$
   5 ##########################################################|##  7  fair 6.7$
   6 ############################################    |              5  fair 5.6$
   7 ###################################    |                       4  fair 4.4$
   8 ##########################   |                                 3  fair 3.3$
   9 ###################|######                                     3  fair 2.2$
  10 ##########|######                                              2  fair 1.1$
Chi-square for the totals: 0.26 with 4 degrees of freedom, p = 0.9922$
Verdict: at the 1% level, nothing here suggests the dice are unfair.$
)"},
        // The lowest total is the widest: every total takes its columns.
        {"(3d4-12)", 4, -12, {{1, 2, 3}, {4, 4, 4}, {2, 2, 1}, {3, 1, 4}, {1, 1, 1}, {2, 3, 2}}, 40, R"(
Rolled (3d4-12) 6 times through the module: 3 dice of 4 sides each time.$
Faces, per die (expected 1.5 each):$
  face  die 1                 ...$
     1  2 (+33.33%)         $
     2  2 (+33.33%)         $
     3  1 (-33.33%)         $
     4  1 (-33.33%)         $
Faces not tested: each face needs at least 5 expected rolls, so at least 20 rolls.$
Totals (with the modifier -12): # rolled, | where fair dice put the bar's end$
  -9 ##|################    1  fair 0.1$
  -8      |                 0  fair 0.3$
  -7 ###########|#######    1  fair 0.6$
  -6 ##################|    1  fair 0.9$
  -5 ###################  | 1  fair 1.1$
  -4 ###################  | 1  fair 1.1$
  -3                   |    0  fair 0.9$
  -2            |           0  fair 0.6$
  -1      |                 0  fair 0.3$
   0 ##|################    1  fair 0.1$
Totals not tested: too few rolls to compare them with fair dice.$
Verdict: none; neither the faces nor the totals could be tested.$
)"},
        {"(1d6)",
         6,
         0,
         {{1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {1}, {2}, {2}, {2}, {2}, {3},
          {3}, {3}, {3}, {4}, {4}, {4}, {4}, {5}, {5}, {5}, {5}, {6}, {6}, {6}, {6}},
         20,
         R"(
Rolled (1d6) 30 times through the module: 1 die of 6 sides each time.$
Faces, per die (expected 5.0 each):$
  face  die 1               $
     1  10 (+100.00%)       $
     2  4 (-20.00%)         $
     3  4 (-20.00%)         $
     4  4 (-20.00%)         $
     5  4 (-20.00%)         $
     6  4 (-20.00%)         $
Chi-square for the faces: 6.00 with 5 degrees of freedom, p = 0.3062$
Totals: # rolled, | where fair dice put the bar's end$
  1 ##|#  10  fair 5.0$
  2 ##|    4  fair 5.0$
  3 ##|    4  fair 5.0$
  4 ##|    4  fair 5.0$
  5 ##|    4  fair 5.0$
  6 ##|    4  fair 5.0$
Totals of one die are its faces (above).$
Verdict: at the 1% level, nothing here suggests the dice are unfair.$
)"},
        {"(2d1+3)", 1, 3, {{1, 1}}, 80, R"(
Rolled (2d1+3) 1 time through the module: 2 dice of 1 side each time.$
Faces: a one-sided die shows only 1; nothing to test.$
Totals: always 5; nothing to test.$
Verdict: none; neither the faces nor the totals could be tested.$
)"},
    };
    for (const Case& c : cases) {
        RollStatistics statistics;
        for (const auto& faces : c.replies) {
            ASSERT_TRUE(statistics.add(replyOf(c.sides, faces, c.modifier))) << c.command;
        }
        // Each line ends in $, so that the spaces that pad a column show.
        std::string shown = "\n";
        for (const char character : statistics.report(c.command, c.width)) {
            shown += character == '\n' ? "$\n" : std::string(1, character);
        }
        EXPECT_EQ(shown, c.report) << c.command << " at width " << c.width;
    }
}

// At any width from 40 columns up, the tables leave the terminal's last
// column free (a terminal that fills it may wrap there): the histogram's
// bars take the rest of each row, and the faces table shows as many dice as
// fit beside the "  ..." that says some are left out.
TEST(RollStatisticsTest, TablesFitTheTerminal) {
    RollStatistics statistics;
    for (std::int64_t roll = 0; roll < 40; ++roll) {
        ASSERT_TRUE(statistics.add(replyOf(6, {roll % 6 + 1, roll / 6 % 6 + 1, 3, roll % 2 + 5, 6})));
    }
    for (int width = 40; width <= 130; ++width) {
        const std::string report = statistics.report("(5d6)", width);
        std::size_t from = 0;
        while (from < report.size()) {
            const std::size_t end = report.find('\n', from);
            const std::string line = report.substr(from, end - from);
            from = end + 1;
            if (line.starts_with("  face")) {
                std::size_t shown = 0;
                for (std::size_t at = line.find("die "); at != std::string::npos; at = line.find("die ", at + 1)) {
                    ++shown;
                }
                EXPECT_LE(line.size(), static_cast<std::size_t>(width - 1)) << line;
                EXPECT_TRUE(shown == 5 || 6 + (shown + 1) * 22 + 5 > static_cast<std::size_t>(width - 1))
                    << "room for one die more at width " << width << ":\n"
                    << line;
            } else if (line.find("  fair ") != std::string::npos) {
                EXPECT_EQ(line.size(), static_cast<std::size_t>(width - 1)) << "at width " << width << ":\n" << line;
            } else if (line.starts_with("  ")) {
                EXPECT_LE(line.size(), static_cast<std::size_t>(width - 1)) << line;
            }
        }
    }
}

// Too few rolls, or too many faces or totals to count: no verdict either way.
// Each verdict as it must read: the level is 1%, and unfair totals fail the
// dice even when every die's faces look fair on their own.
TEST(RollStatisticsTest, TheVerdictWeighsFacesAndTotalsAtOnePercent) {
    struct Case {
        const char* what;
        std::int64_t sides;
        std::vector<std::vector<std::int64_t>> replies;
        std::vector<std::string> lines;
    };
    // 600 rolls of a d6, 125 and 75 where 100 are expected: p = 0.0285,
    // between 1% and 5%.
    std::vector<std::vector<std::int64_t>> borderline;
    for (const auto& [face, times] : {std::pair{1, 125}, {2, 75}, {3, 100}, {4, 100}, {5, 100}, {6, 100}}) {
        borderline.insert(borderline.end(), static_cast<std::size_t>(times), std::vector<std::int64_t>{face});
    }
    // Two dice that always agree: each die's faces are even, their totals are
    // never odd.
    std::vector<std::vector<std::int64_t>> twins;
    for (int i = 0; i < 600; ++i) {
        twins.push_back({i % 6 + 1, i % 6 + 1});
    }
    // Many dice rolled alike: around the work the exact chances of the totals
    // may cost (10^8 steps), many dice of few sides, where each term of the
    // cost counts.
    const auto manyDice = [](std::int64_t count, std::int64_t sides, std::size_t rolls = 10) {
        std::vector<std::vector<std::int64_t>> replies(rolls);
        for (auto& faces : replies) {
            for (std::int64_t die = 0; die < count; ++die) {
                faces.push_back(die % sides + 1);
            }
        }
        return replies;
    };
    // 2d6 too few times to test the faces, but enough for the totals.
    std::vector<std::vector<std::int64_t>> fewPairs;
    for (std::int64_t i = 0; i < 24; ++i) {
        fewPairs.push_back({i % 6 + 1, i / 6 + 1});
    }
    // As few, and always a pair of sixes.
    const std::vector<std::vector<std::int64_t>> fewSixes(24, std::vector<std::int64_t>{6, 6});
    const Case cases[] = {
        {"14141d2: too much work",
         2,
         manyDice(14141, 2),
         {"Totals: 14142 possible totals, too many to work out their exact chances; not tested.\n",
          "Verdict: at the 1% level, these rolls are unlikely from fair dice (only the faces could be tested) (fair "
          "dice end here in about one run in 100; roll again to see).\n"}},
        {"14140d2: the least too much",
         2,
         manyDice(14140, 2),
         {"Totals: 14141 possible totals, too many to work out their exact chances; not tested.\n"}},
        // Exactly 10^8 steps: still worked out, and tested.
        {"640d487: the most work done", 487, manyDice(640, 487, 12), {"Chi-square for the totals: "}},
        {"2d6: only the totals",
         6,
         fewPairs,
         {"Verdict: at the 1% level, nothing here suggests the dice are unfair (only the totals could be tested).\n"}},
        {"2d6: only the totals, and unfair",
         6,
         fewSixes,
         {"Verdict: at the 1% level, these rolls are unlikely from fair dice (only the totals could be tested) (fair "
          "dice end here in about one run in 100; roll again to see).\n"}},
        // Ten rolls are enough to try the totals, if not always to test them.
        {"2d41: 81 totals, not drawn",
         41,
         manyDice(2, 41),
         {"  (81 possible totals: too many to draw)\n",
          "Totals not tested: too few rolls to compare them with fair dice.\n"}},
        {"10000d3: too much work",
         3,
         manyDice(10000, 3),
         {"Totals: 20001 possible totals, too many to work out their exact chances; not tested.\n"}},
        {"p between 1% and 5%",
         6,
         borderline,
         {"p = 0.0285\n", "Verdict: at the 1% level, nothing here suggests the dice are unfair.\n"}},
        {"fair faces, unfair totals",
         6,
         twins,
         {"Chi-square for the faces: 0.00 with 10 degrees of freedom, p = 1.0000\n",
          "Verdict: at the 1% level, these rolls are unlikely from fair dice (fair dice end here in about one run in "
          "50; roll again to see).\n"}},
    };
    for (const Case& c : cases) {
        RollStatistics statistics;
        for (const auto& faces : c.replies) {
            EXPECT_TRUE(statistics.add(replyOf(c.sides, faces)));
        }
        const std::string report = statistics.report("(the dice)", 80);
        EXPECT_TRUE(talorvex::testing::holdsInOrder(report, c.lines)) << c.what;
    }
}

TEST(RollStatisticsTest, NoVerdictWhenNothingCouldBeTested) {
    struct Case {
        std::int64_t count, sides;
        int rolls;
        const char* totals = "";  // the totals' line, where it tells why
        const char* faces = "";   // the same for the faces
    };
    const Case cases[] = {
        {3, 6, 10},
        {1, 6, 20},
        {1, 20, 50},
        {1000, 2147483647, 100, "Totals: too many possible totals to compare; not tested.\n",
         "Faces: too many dice and sides to count each face; not tested.\n"},
        // Too few rolls: the chances of 1999 totals are not even worked out.
        {2, 1000, 5, "Totals: 1999 possible totals, too many to draw; too few rolls to test them.\n"},
        // Each face, and each total, that can still be counted.
        {1000, 1000, 5, "Totals: 999001 possible totals, too many to draw; too few rolls to test them.\n",
         "  (1000 faces a die: too many to list)\n"},
        {693, 1444, 5, "Totals: 1000000 possible totals, too many to draw; too few rolls to test them.\n",
         "Faces: too many dice and sides to count each face; not tested.\n"},
        // One cell, and one total, past what is counted.
        {101, 9901, 5, "Totals: 999901 possible totals, too many to draw; too few rolls to test them.\n",
         "Faces: too many dice and sides to count each face; not tested.\n"},
        {1000, 1001, 5, "Totals: too many possible totals to compare; not tested.\n"},
        // The most faces listed, and the most totals drawn.
        {1, 30, 5, "Totals of one die are its faces (above).\n", "\n    30  0 (-100.00%)"},
        {2, 31, 5, "Totals not tested: too few rolls to compare them with fair dice.\n",
         "  (31 faces a die: too many to list)\n"},
        {79, 2, 9, "\n  158 "},
        {1, 100, 10, "Totals: 100 possible totals, too many to draw; one die's totals are its faces (above).\n"}};
    for (const Case& c : cases) {
        RollStatistics statistics;
        for (int roll = 0; roll < c.rolls; ++roll) {
            std::vector<std::int64_t> faces;
            for (std::int64_t die = 0; die < c.count; ++die) {
                faces.push_back((roll + die) % c.sides + 1);
            }
            ASSERT_TRUE(statistics.add(replyOf(c.sides, faces)));
        }
        const std::string report = statistics.report("(dice)", 80);
        EXPECT_NE(report.find("Verdict: none; neither the faces nor the totals could be tested.\n"), std::string::npos)
            << c.count << "d" << c.sides << " rolled " << c.rolls << " times:\n"
            << report;
        EXPECT_EQ(report.find("suggests"), std::string::npos) << report;
        EXPECT_NE(report.find(c.totals), std::string::npos) << report;
        EXPECT_NE(report.find(c.faces), std::string::npos) << report;
    }
}

// Statistics text is as long as it needs: a long command, a wide terminal.
TEST(RollStatisticsTest, LongLinesAreWhole) {
    RollStatistics statistics;
    for (int roll = 0; roll < 36; ++roll) {
        ASSERT_TRUE(statistics.add(replyOf(6, {roll % 6 + 1, roll / 6 + 1})));
    }
    const std::string command = "(2d6" + std::string(600, ' ') + ")";
    const std::string report = statistics.report(command, 1000);
    EXPECT_NE(report.find("Rolled " + command + " 36 times through the module: 2 dice of 6 sides each time.\n"),
              std::string::npos);
    EXPECT_NE(report.find("  fair 1.0\n"), std::string::npos) << "a 1000-column row keeps its counts";
    EXPECT_NE(report.find("\n  12 "), std::string::npos);
}

// A reply to another command, or one whose faces or sum the command cannot
// give, is refused and counts nowhere.
TEST(RollStatisticsTest, RefusesRepliesToAnotherCommand) {
    RollStatistics statistics;
    auto reply = readReply("[B]{2D6}[/B] = [3, 4] = 7");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(statistics.add(*reply));
    ReadReply oneFace = replyOf(6, {3});
    oneFace.count = 2;
    const auto withSum = [](ReadReply changed, std::int64_t sum) {
        changed.sum = changed.total = sum;
        return changed;
    };
    const std::pair<const char*, ReadReply> refused[] = {
        {"another die", *readReply("[B]{2D8}[/B] = [3, 4] = 7")},
        {"a modifier", *readReply("[B]{2D6}[/B] = [3, 4] = 7 + 1 = 8")},
        {"one face for two dice", oneFace},
        {"face 0", replyOf(6, {0, 5})},
        {"face 7", replyOf(6, {7, 1})},
        {"sum 13", withSum(replyOf(6, {6, 6}), 13)},
        {"sum 1", withSum(replyOf(6, {1, 1}), 1)},
    };
    for (const auto& [what, other] : refused) {
        EXPECT_FALSE(statistics.add(other)) << what;
    }
    EXPECT_EQ(statistics.rolls(), 1);
    EXPECT_TRUE(talorvex::testing::holdsInOrder(
        statistics.report("(2d6)", 80),
        {"\n     1  0 (-100.00%)          0 (-100.00%)", "\n     3  1 (+500.00%)          0 (-100.00%)",
         "\n     4  0 (-100.00%)          1 (+500.00%)", "\n   7 #", "  1  fair 0.2\n"}));
}

// Before any roll is counted there is nothing to test: with nothing taken
// at all, and after a first reply that was refused (it set no counts, and
// the histogram of its totals has no bars: each row shows only where fair
// dice would end, at 0).
TEST(RollStatisticsTest, NothingIsTestedBeforeARollIsCounted) {
    RollStatistics nothingTaken;
    const std::string none = nothingTaken.report("(2d6)", 80);
    EXPECT_TRUE(talorvex::testing::holdsInOrder(
        none, {"Rolled (2d6) 0 times through the module: 0 dice of 0 sides each time.\n",
               "Verdict: none; neither the faces nor the totals could be tested.\n"}))
        << none;

    RollStatistics refusedFirst;
    ASSERT_FALSE(refusedFirst.add(replyOf(6, {7, 1})));
    EXPECT_EQ(refusedFirst.rolls(), 0);
    const std::string refused = refusedFirst.report("(2d6)", 80);
    EXPECT_TRUE(talorvex::testing::holdsInOrder(
        refused, {"Rolled (2d6) 0 times through the module: 2 dice of 6 sides each time.\n", "\n   2 |", "\n  12 |",
                  "Verdict: none; neither the faces nor the totals could be tested.\n"}))
        << refused;
}

// What comes back while the run sends its command: replies to the command
// are counted; the first text that is none (a refusal, a reply to another
// command, one whose dice do not add up) is kept to be shown.
TEST(ReplyCollectorTest, KeepsTheFirstTextThatIsNoReplyToTheCommand) {
    struct Case {
        const char* what;
        std::vector<std::string> replies;
        bool onlyDice;
        std::string other;
    };
    const Case cases[] = {
        {"replies only", {"[B]{1D6}[/B] = [4] = 4", "[B]{1D6}[/B] = [2] = 2"}, true, ""},
        {"a refusal, then more", {"[B]{1D6}[/B] = [4] = 4", "Too many dice", "Something else"}, false, "Too many dice"},
        {"more dice than faces", {"[B]{1D6}[/B] = [4] = 4", "[B]{2D6}[/B] = [4] = 4"}, false, "[B]{2D6}[/B] = [4] = 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReplyCollector collector;
        for (const std::string& reply : c.replies) {
            collector.take(reply);
        }
        EXPECT_EQ(collector.replies(), static_cast<long>(c.replies.size()));
        EXPECT_EQ(collector.onlyDiceReplies(), c.onlyDice);
        EXPECT_EQ(collector.otherText(), c.other);
    }
}

}  // namespace
}  // namespace talorvex::stats
