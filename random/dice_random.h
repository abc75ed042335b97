// The module's pseudo-random generator: MT19937 words, a fixed warm-up, and
// the mapping of words to die faces by scaling and truncation.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

namespace talorvex {

class DiceRandom {
public:
    static constexpr std::size_t kStateSize = 624;
    // Words thrown away after seeding, so that the first roll is not the
    // first word of the textbook sequence.
    static constexpr int kWarmUpWords = 37;
    // What uniformInt answers for an empty range.
    static constexpr std::int32_t kEmptyRange = std::numeric_limits<std::int32_t>::min();

    explicit DiceRandom(std::uint32_t seedValue) noexcept { seed(seedValue); }

    std::uint32_t nextWord() noexcept {
        if (index_ >= static_cast<std::int32_t>(kStateSize)) {
            regenerate();
        }
        std::uint32_t y = state_[static_cast<std::size_t>(index_++)];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9d2c5680u;
        y ^= (y << 15) & 0xefc60000u;
        y ^= y >> 18;
        return y;
    }

    // Scales one word onto [min, max] and truncates. Not corrected for bias:
    // the mapping itself is part of what the module promises its users.
    std::int32_t uniformInt(std::int32_t min, std::int32_t max) noexcept {
        if (max < min) {
            return kEmptyRange;
        }
        if (max == min) {
            return min;
        }
        return scaleWord(nextWord(), min, max);
    }

    // The face that one word gives in uniformInt(min, max), for max > min.
    static std::int32_t scaleWord(std::uint32_t word, std::int32_t min, std::int32_t max) noexcept {
        // The range size wraps in 32 bits exactly as a two's-complement
        // subtraction would; unsigned arithmetic keeps that defined.
        const std::uint32_t span = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min) + 1u;
        const double unit = unitOf(word);
        const double scaled = unit * static_cast<double>(span) + static_cast<double>(min);
        // scaled lies in [min, max + 1), so the truncated value fits in 32
        // bits; the clamp only guards the top end.
        const auto value = static_cast<std::int32_t>(scaled);
        return value > max ? max : value;
    }

private:
    // A word as a double in [0, 1): exact, the word times 2^-32.
    static double unitOf(std::uint32_t word) noexcept { return static_cast<double>(word) * 0x1p-32; }
    void seed(std::uint32_t seedValue) noexcept;
    // The standard MT19937 initialisation, before the warm-up.
    void seedState(std::uint32_t seedValue) noexcept;
    void regenerate() noexcept;

    std::array<std::uint32_t, kStateSize> state_{};
    std::int32_t index_ = static_cast<std::int32_t>(kStateSize);
};

}  // namespace talorvex
