#include "stats/chi_square.h"

#include <gtest/gtest.h>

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
                          // Far below the degrees of freedom: each method is
                          // sound only on its own side of x = a + 1.
                          {30.0, 100, 1.0},
                          {100.0, 200, 1.0},
                          // No degrees of freedom: nothing was tested.
                          {5.0, 0, 1.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(chiSquarePValue(c.statistic, c.degreesOfFreedom), c.pValue, 1e-6)
            << c.statistic << " with " << c.degreesOfFreedom;
    }
}

TEST(ChiSquareTest, SparseTailsAreMergedBeforeTesting) {
    // Expected 1, 1, 1, 10, 2: the first three merge into one bin of 3, which
    // is still short of 5 and so joins the 10; the last 2 joins that bin too.
    const ChiSquare test = chiSquareTest({0, 0, 3, 13, 2}, {1, 1, 1, 10, 2}, 1);
    EXPECT_EQ(test.degreesOfFreedom, 0);
    EXPECT_DOUBLE_EQ(test.statistic, 9.0 / 15.0);
    const ChiSquare split = chiSquareTest({10, 20}, {15, 15}, 1);
    EXPECT_EQ(split.degreesOfFreedom, 1);
    EXPECT_DOUBLE_EQ(split.statistic, 25.0 / 15 + 25.0 / 15);
    // Fewer than 5 expected in all: one bin, and nothing to test.
    const ChiSquare sparse = chiSquareTest({1, 2}, {2, 1}, 1);
    EXPECT_EQ(sparse.degreesOfFreedom, 0);
    EXPECT_DOUBLE_EQ(sparse.statistic, 0.0);
    EXPECT_EQ(sparse.pValue, 1.0);
}

}  // namespace
}  // namespace talorvex::stats
