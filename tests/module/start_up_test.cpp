#include "plugin/start_up.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tests/support/trace_capture.h"

namespace talorvex {
namespace {

// Over many seeds the start-up number takes every value from 0 to 99 and no
// other, one draw each: the generator goes on as if one word had been drawn.
TEST(StartUpTest, TracesOneDrawFromZeroToNinetyNine) {
    testing::TraceCapture capture;
    for (std::uint32_t seed = 0; seed < 2000; ++seed) {
        DiceRandom random(seed);
        DiceRandom twin(seed);
        traceStartUpDraw(random, capture.trace());
        twin.nextWord();
        ASSERT_EQ(random.nextWord(), twin.nextWord()) << "seed " << seed;
    }
    std::istringstream lines(capture.text());
    std::set<int> seen;
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_TRUE(line.starts_with("RandomNumber Test: ")) << line;
        seen.insert(std::stoi(line.substr(19)));
    }
    EXPECT_EQ(count, 2000);
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 99);
}

}  // namespace
}  // namespace talorvex
