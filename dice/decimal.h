// Integers written in base 10, as the trace and the replies show them: a
// "-" when negative, no leading zeros. Most numbers a roll writes are faces
// of small dice and running sums, so those take a short path; the rest go
// through std::to_chars.
#pragma once

#include <charconv>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace talorvex {

// The longest text a 64-bit integer can make: "-9223372036854775808".
inline constexpr int kLongestDecimal = 20;

// Writes value at out, which has room for kLongestDecimal characters, and
// returns the end of what it wrote.
template <std::integral Integer>
char* writeDecimal(char* out, Integer value) noexcept {
    if (value >= 0 && value < 100) {
        const auto small = static_cast<unsigned>(value);
        if (small >= 10) {
            *out++ = static_cast<char>('0' + small / 10);
        }
        *out++ = static_cast<char>('0' + small % 10);
        return out;
    }
    if constexpr (sizeof(Integer) > sizeof(std::int32_t) && std::is_signed_v<Integer>) {
        // 32-bit conversion writes the same digits faster.
        if (value >= INT32_MIN && value <= INT32_MAX) {
            return std::to_chars(out, out + kLongestDecimal, static_cast<std::int32_t>(value)).ptr;
        }
    }
    return std::to_chars(out, out + kLongestDecimal, value).ptr;
}

}  // namespace talorvex
