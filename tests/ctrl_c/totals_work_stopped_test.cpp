// Ctrl-C while the exact chances of a /stats run's totals are worked out.
// In-process: the roll statistics called directly, Ctrl-C the answer of the
// function they ask between dice.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stats/roll_statistics.h"
#include "tests/support/reply_of.h"

namespace talorvex::stats {
namespace {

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

}  // namespace
}  // namespace talorvex::stats
