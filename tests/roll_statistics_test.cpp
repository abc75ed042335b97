#include "stats/roll_statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "holds_in_order.h"
#include "stats/reply_reader.h"

namespace talorvex::stats {
namespace {

// A reply as the module would write it for these faces of sides-sided dice.
ReadReply replyOf(std::int64_t sides, const std::vector<std::int64_t>& faces) {
    ReadReply reply;
    reply.count = static_cast<std::int64_t>(faces.size());
    reply.sides = sides;
    for (const std::int64_t face : faces) {
        reply.faces.push_back({face, FaceMark::None});
        reply.sum += face;
    }
    reply.total = reply.sum;
    return reply;
}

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
    // Just past the work the exact chances of the totals may cost (10^8
    // steps): many dice of few sides, where each term of the cost counts.
    const auto manyDice = [](std::int64_t count, std::int64_t sides) {
        std::vector<std::vector<std::int64_t>> replies(10);
        for (auto& faces : replies) {
            for (std::int64_t die = 0; die < count; ++die) {
                faces.push_back(die % sides + 1);
            }
        }
        return replies;
    };
    const Case cases[] = {
        {"14141d2: too much work",
         2,
         manyDice(14141, 2),
         {"Totals: 14142 possible totals, too many to work out their exact chances; not tested.\n"}},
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
          "Verdict: at the 1% level, these rolls are unlikely from fair dice"}},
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
    };
    const Case cases[] = {
        {3, 6, 10},
        {1, 6, 20},
        {1, 20, 50},
        {1000, 2147483647, 100},
        // Too few rolls: the chances of 1999 totals are not even worked out.
        {2, 1000, 5, "Totals: 1999 possible totals, too many to draw; too few rolls to test them.\n"}};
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
    }
}

// Ctrl-C while the exact chances of the totals are worked out stops that
// work at once: the report says so and has no verdict on the totals.
TEST(RollStatisticsTest, CtrlCStopsTheTotalsWork) {
    RollStatistics statistics;
    for (int roll = 0; roll < 20; ++roll) {
        std::vector<std::int64_t> faces;
        for (int die = 0; die < 300; ++die) {
            faces.push_back((roll * 7 + die) % 500 + 1);
        }
        ASSERT_TRUE(statistics.add(replyOf(500, faces)));
    }
    int asked = 0;
    const std::string report = statistics.report("(300d500)", 80, [&] { return ++asked > 3; });
    EXPECT_EQ(asked, 4) << "asked between dice, and not again once it said stop";
    EXPECT_NE(report.find("Totals: stopped by Ctrl-C; not tested.\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Verdict: none;"), std::string::npos) << report;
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

TEST(RollStatisticsTest, RefusesRepliesToAnotherCommand) {
    RollStatistics statistics;
    auto reply = readReply("[B]{1D6}[/B] = [3] = 3");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(statistics.add(*reply));
    EXPECT_FALSE(statistics.add(*readReply("[B]{1D8}[/B] = [3] = 3")));
    EXPECT_FALSE(statistics.add(*readReply("[B]{1D6}[/B] = [3] = 3 + 1 = 4")));
    EXPECT_EQ(statistics.rolls(), 1);
}

}  // namespace
}  // namespace talorvex::stats
