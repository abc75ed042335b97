// The arithmetic behind the roll-statistics view: the exact distribution of
// a sum of dice, and the chi-square test of observed counts against it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace talorvex::stats {

// Probabilities of each sum of `dice` fair dice with `sides` sides; element i
// is the probability of the sum dice + i. stop is asked between dice; when
// it says yes, there is no result.
std::optional<std::vector<double>> sumDistribution(
    int dice, int sides, const std::function<bool()>& stop = [] { return false; });

// The steps sumDistribution takes: it grows with the square of the dice.
double sumDistributionWork(std::int64_t dice, std::int64_t sides);

// P(X >= statistic) for X chi-square distributed with the given degrees of
// freedom. Its time grows with their square root: some 8 sqrt(dof / 2)
// steps near the mean, a quarter of a million for the most an int holds.
double chiSquarePValue(double statistic, double degreesOfFreedom);

// The least count a bin of the test may expect: below it the test's
// approximation no longer holds, and bins are merged (or not tested).
inline constexpr double kLeastExpectedPerBin = 5.0;

struct ChiSquare {
    double statistic = 0;
    int degreesOfFreedom = 0;
    double pValue = 1;
};

// Observed counts against expected counts in the same bins. Neighbouring
// bins are merged until each expects at least 5, so that the test's
// approximation holds in the tails. constraints: how many degrees of freedom
// the comparison loses (1 when the expected counts were scaled to the total).
ChiSquare chiSquareTest(const std::vector<double>& observed, const std::vector<double>& expected, int constraints);

}  // namespace talorvex::stats
