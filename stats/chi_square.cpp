#include "stats/chi_square.h"

#include <cmath>
#include <limits>

namespace talorvex::stats {

std::optional<std::vector<double>> sumDistribution(int dice, int sides, const std::function<bool()>& stop) {
    const auto width = static_cast<std::size_t>(sides);
    const std::size_t totals = static_cast<std::size_t>(dice) * (width - 1) + 1;
    // Two buffers of the final size, swapped die by die: no allocation (and
    // no fresh pages to fault in) per die.
    std::vector<double> distribution(totals, 0.0);
    std::vector<double> next(totals, 0.0);
    distribution[0] = 1.0;
    std::size_t used = 1;
    const double face = 1.0 / sides;
    for (int die = 0; die < dice; ++die) {
        if (stop()) {
            return std::nullopt;
        }
        const std::size_t grown = used + width - 1;
        // A running window sum keeps each convolution linear in its size.
        double window = 0;
        for (std::size_t i = 0; i < grown; ++i) {
            if (i < used) {
                window += distribution[i];
            }
            if (i >= width) {
                window -= distribution[i - width];
            }
            next[i] = window * face;
        }
        distribution.swap(next);
        used = grown;
    }
    return distribution;
}

double sumDistributionWork(std::int64_t dice, std::int64_t sides) {
    // Die k convolves k * (sides - 1) + sides values.
    const auto n = static_cast<double>(dice);
    return n * (n + 1) / 2 * static_cast<double>(sides - 1) + n * static_cast<double>(sides);
}

namespace {

// Regularised lower incomplete gamma P(a, x) by its series, for x < a + 1.
double lowerGammaSeries(double a, double x) {
    double term = 1.0 / a;
    double sum = term;
    // Until a term no longer moves the sum. Each term is the one before
    // times x / (a + n), below 1 for x < a + 1, so the terms fall away; near
    // x = a that takes some 8 sqrt(a) terms (over 80,000 for a hundred
    // million degrees of freedom), so no fixed count would do. A term of 0,
    // or one that is not a number, ends it too.
    for (double n = 1; std::fabs(term) > std::fabs(sum) * 1e-15; ++n) {
        term *= x / (a + n);
        sum += term;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}

// Regularised upper incomplete gamma Q(a, x) by its continued fraction
// (modified Lentz), for x >= a + 1.
double upperGammaFraction(double a, double x) {
    constexpr double kTiny = std::numeric_limits<double>::min() / std::numeric_limits<double>::epsilon();
    double b = x + 1.0 - a;
    double c = 1.0 / kTiny;
    double d = 1.0 / b;
    double h = d;
    for (int i = 1; i < 10000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        d = std::fabs(d) < kTiny ? kTiny : d;
        c = b + an / c;
        c = std::fabs(c) < kTiny ? kTiny : c;
        d = 1.0 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1.0) < 1e-15) {
            break;
        }
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}

}  // namespace

double chiSquarePValue(double statistic, double degreesOfFreedom) {
    if (statistic <= 0 || degreesOfFreedom <= 0) {
        return 1.0;
    }
    const double a = degreesOfFreedom / 2.0;
    const double x = statistic / 2.0;
    return x < a + 1.0 ? 1.0 - lowerGammaSeries(a, x) : upperGammaFraction(a, x);
}

ChiSquare chiSquareTest(const std::vector<double>& observed, const std::vector<double>& expected, int constraints) {
    std::vector<double> binObserved;
    std::vector<double> binExpected;
    double pendingObserved = 0;
    double pendingExpected = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        pendingObserved += observed[i];
        pendingExpected += expected[i];
        if (pendingExpected >= kLeastExpectedPerBin) {
            binObserved.push_back(pendingObserved);
            binExpected.push_back(pendingExpected);
            pendingObserved = pendingExpected = 0;
        }
    }
    if (pendingExpected > 0) {
        // What is left of the upper tail joins the last bin.
        if (binExpected.empty()) {
            binObserved.push_back(0);
            binExpected.push_back(0);
        }
        binObserved.back() += pendingObserved;
        binExpected.back() += pendingExpected;
    }
    ChiSquare result;
    for (std::size_t i = 0; i < binExpected.size(); ++i) {
        const double difference = binObserved[i] - binExpected[i];
        result.statistic += difference * difference / binExpected[i];
    }
    result.degreesOfFreedom = static_cast<int>(binExpected.size()) - constraints;
    result.pValue = chiSquarePValue(result.statistic, result.degreesOfFreedom);
    return result;
}

}  // namespace talorvex::stats
