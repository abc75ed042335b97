#include "stats/chi_square.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace talorvex::stats {
namespace {

TEST(ChiSquareTest, SumDistributionIsExact) {
    const std::vector<double> threeD6 = *sumDistribution(3, 6);
    ASSERT_EQ(threeD6.size(), 16u);  // sums 3..18
    EXPECT_NEAR(threeD6[0], 1.0 / 216, 1e-15);
    EXPECT_NEAR(threeD6[7], 27.0 / 216, 1e-15);  // a sum of 10
    EXPECT_NEAR(threeD6[15], 1.0 / 216, 1e-15);
    const std::vector<double> twoD20 = *sumDistribution(2, 20);
    EXPECT_NEAR(twoD20[19], 20.0 / 400, 1e-15);  // a sum of 21
    EXPECT_NEAR(std::accumulate(twoD20.begin(), twoD20.end(), 0.0), 1.0, 1e-12);
}

TEST(ChiSquareTest, PValuesMatchTheChiSquareTables) {
    struct Case {
        double statistic, degreesOfFreedom, pValue;
    };
    const Case cases[] = {{3.841459, 1, 0.05},
                          {6.634897, 1, 0.01},
                          {18.307038, 10, 0.05},
                          {37.566235, 20, 0.01},
                          {9.341818, 10, 0.5},
                          {0.0, 5, 1.0},
                          // Below 0 no fit can be: nothing against the dice.
                          {-1.0, 5, 1.0},
                          // Far below the degrees of freedom: each method is
                          // sound only on its own side of x = a + 1.
                          {30.0, 100, 1.0},
                          {100.0, 200, 1.0},
                          // No degrees of freedom: nothing was tested.
                          {5.0, 0, 1.0},
                          {0.454936, 1, 0.5},
                          // Far below one degree of freedom: only the series
                          // is sound there.
                          {0.001, 1, 0.974773},
                          // A million rolls of a loaded die: far past what
                          // the series can sum.
                          {1e6, 5, 0.0},
                          // Millions of degrees of freedom: either method
                          // takes thousands of steps to settle, and more
                          // the more degrees there are.
                          {3e6, 3e6, 0.499891422},
                          {3003000, 3e6, 0.110361287},
                          {99999998, 1e8, 0.500037613},
                          {100000002, 1e8, 0.499924775},
                          {100020000, 1e8, 0.078656521}};
    for (const Case& c : cases) {
        EXPECT_NEAR(chiSquarePValue(c.statistic, c.degreesOfFreedom), c.pValue, 1e-6)
            << c.statistic << " with " << c.degreesOfFreedom;
    }
}

// Two degrees of freedom have a closed form, p = e^(-statistic / 2); from a
// statistic of 4 on, p comes from the continued fraction, which stops once a
// step no longer moves it: right to the last few bits, where steps taken on
// past that point would drift.
TEST(ChiSquareTest, TwoDegreesOfFreedomMatchTheirClosedForm) {
    for (const double statistic : {4.0, 5.0, 6.0, 10.0, 15.0, 30.0, 50.0, 100.0}) {
        const double exact = std::exp(-statistic / 2);
        EXPECT_NEAR(chiSquarePValue(statistic, 2), exact, exact * 2e-14) << statistic;
    }
}

// Endless degrees of freedom: every term of the series is 0, and the sum
// still ends; below a statistic of 2 it ends at the limit, 1.
TEST(ChiSquareTest, EndlessDegreesOfFreedomStillEnd) {
    EXPECT_EQ(chiSquarePValue(1.0, std::numeric_limits<double>::infinity()), 1.0);
}

TEST(ChiSquareTest, SparseTailsAreMergedBeforeTesting) {
    struct Case {
        const char* what;
        std::vector<double> observed, expected;
        int degreesOfFreedom;
        double statistic;
    };
    const Case cases[] = {
        // The first three merge into one bin of 3, which is still short of 5
        // and so joins the 10; the last 2 joins that bin too.
        {"1, 1, 1, 10, 2", {0, 0, 3, 13, 2}, {1, 1, 1, 10, 2}, 0, 9.0 / 15.0},
        {"15, 15", {10, 20}, {15, 15}, 1, 25.0 / 15 + 25.0 / 15},
        {"5 is enough for a bin", {2, 8}, {5, 5}, 1, 9.0 / 5 + 9.0 / 5},
        {"a tail of half a roll", {10, 1}, {10, 0.5}, 0, 0.25 / 10.5},
        // Fewer than 5 expected in all: one bin, and nothing to test.
        {"2, 1", {1, 2}, {2, 1}, 0, 0.0},
    };
    for (const Case& c : cases) {
        const ChiSquare test = chiSquareTest(c.observed, c.expected, 1);
        EXPECT_EQ(test.degreesOfFreedom, c.degreesOfFreedom) << c.what;
        EXPECT_DOUBLE_EQ(test.statistic, c.statistic) << c.what;
        if (c.degreesOfFreedom == 0) {
            EXPECT_EQ(test.pValue, 1.0) << c.what;
        }
    }
    // Nothing to compare: no bin, and no statistic.
    EXPECT_EQ(chiSquareTest({}, {}, 1).statistic, 0.0);
}

}  // namespace
}  // namespace talorvex::stats
