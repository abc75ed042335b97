/*
 * Checks writeDecimal against std::to_string and fixed strings, for signed, unsigned and narrow
 * integer types.
 */
#include "dice/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace talorvex {
namespace {

template <class Integer>
std::string decimal(Integer value) {
    // The buffer is left uninitialised; only the text that writeDecimal writes is read back.
    char text[kLongestDecimal];
    return std::string(text, writeDecimal(text, value));
}

// Around the edges of the short path and of 32 bits, the same text as
// std::to_string.
TEST(DecimalTest, WritesWhatToStringWrites) {
    for (const std::int64_t value :
         {std::int64_t{0}, std::int64_t{9}, std::int64_t{10}, std::int64_t{99}, std::int64_t{100}, std::int64_t{-1},
          std::int64_t{-10}, std::int64_t{2147483647}, std::int64_t{2147483648}, std::int64_t{-2147483648},
          std::int64_t{-2147483649}, std::numeric_limits<std::int64_t>::max(),
          std::numeric_limits<std::int64_t>::min()}) {
        EXPECT_EQ(decimal(value), std::to_string(value));
    }
    // Both are outside the int64 loop: int32 min goes through its own narrower type, and uint64
    // max does not fit in int64.
    EXPECT_EQ(decimal(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    EXPECT_EQ(decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(decimal(std::uint16_t{65535}), "65535");
}

}  // namespace
}  // namespace talorvex
