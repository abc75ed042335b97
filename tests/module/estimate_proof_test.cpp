// A proof that the reply size estimate comes out the same with any natural
// logarithm within two units in the last place of the exact value. glibc's
// log has always been far closer than that (today's is documented within
// 0.52 units, and the older one it replaced in 2.28 aimed at correct
// rounding), so the Linux module, which takes the log of the system it runs
// on, writes the same trace on every glibc.
//
// A face f adds ln(f + 1) + 2.0 to an estimate E of 0 to 2^31 - 1 and
// truncates: trunc(fl(fl(L + 2) + E)), where L is the logarithm as a double.
// That is a step function of L, and it steps only where fl(L + 2) + E
// rounds up to a whole number N: where L + 2 comes within half a unit of
// the sum (0 when E is 0, else 2^-j with 23 <= j <= 52, the sum being below
// 2^31) plus half a unit of L + 2 (at most 2^-49) of N - E. So every step of
// the estimate lies within 2^-48 of a point n - h, n a whole number and h 0
// or such a 2^-j. Two logarithms within 2^-47 of ln(f + 1) (two units of a
// value below 32) give different estimates only if a step lies between
// them, so only if ln(f + 1) comes within 2^-46 of some n - h. The test
// shows that no f + 1 from 2 to 2^31 does. Only arguments just below e^n
// come that close to n - h, so only those are looked at, with long double's
// 64 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace talorvex {
namespace {

static_assert(std::numeric_limits<long double>::digits >= 64, "the gaps below are measured to 2^-64");

TEST(EstimateProofTest, NoFaceComesNearAStepOfTheEstimate) {
    const long double margin = std::ldexp(1.0L, -46);
    const long double widestH = std::ldexp(1.0L, -23);
    const std::int64_t largestArgument = std::int64_t{1} << 31;
    long double closest = 1;
    int looked = 0;
    for (int n = 1; std::exp(static_cast<long double>(n) - 1) <= largestArgument; ++n) {
        const long double power = std::exp(static_cast<long double>(n));
        // ln x >= n - widestH - margin means x >= power * (1 - widestH - margin), roughly.
        const auto first = static_cast<std::int64_t>(std::floor(power * (1 - 2 * widestH)));
        const auto last = static_cast<std::int64_t>(std::ceil(power * (1 + 2 * margin)));
        for (std::int64_t x = std::max<std::int64_t>(first, 2); x <= std::min(last, largestArgument); ++x) {
            ++looked;
            // n - ln x, from the difference, which long double holds exactly enough.
            const long double gap = -std::log1p((static_cast<long double>(x) - power) / power);
            const auto expectFar = [&](long double h, const char* which) {
                const long double distance = std::fabs(gap - h);
                closest = std::min(closest, distance);
                EXPECT_GT(distance, margin) << "ln(" << x << ") is within 2^-46 of " << n << " - " << which;
            };
            expectFar(0, "0");
            for (int j = 23; j <= 52; ++j) {
                expectFar(std::ldexp(1.0L, -j), ("2^-" + std::to_string(j)).c_str());
            }
        }
    }
    EXPECT_GT(looked, 100);
    std::printf("%d arguments near e^n looked at; the closest comes within %.3e of a step\n", looked,
                static_cast<double>(closest));
}

}  // namespace
}  // namespace talorvex
