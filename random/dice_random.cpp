#include "random/dice_random.h"

namespace talorvex {

void DiceRandom::seedState(std::uint32_t seedValue) noexcept {
    state_[0] = seedValue;
    for (std::size_t i = 1; i < kStateSize; ++i) {
        const std::uint32_t previous = state_[i - 1];
        state_[i] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<std::uint32_t>(i);
    }
    index_ = static_cast<std::int32_t>(kStateSize);
}

void DiceRandom::seed(std::uint32_t seedValue) noexcept {
    seedState(seedValue);
    for (int i = 0; i < kWarmUpWords; ++i) {
        nextWord();
    }
}

void DiceRandom::regenerate() noexcept {
    constexpr std::size_t kShift = 397;
    constexpr std::size_t kSplit = kStateSize - kShift;  // 227
    const auto twist = [](std::uint32_t upper, std::uint32_t lower, std::uint32_t far) {
        const std::uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
        return far ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    };
    // Split in three so that no index needs a modulo; the in-place update
    // means the later loops read words this pass has already renewed.
    std::size_t k = 0;
    for (; k < kSplit; ++k) {
        state_[k] = twist(state_[k], state_[k + 1], state_[k + kShift]);
    }
    for (; k < kStateSize - 1; ++k) {
        state_[k] = twist(state_[k], state_[k + 1], state_[k - kSplit]);
    }
    state_[k] = twist(state_[k], state_[0], state_[kShift - 1]);
    index_ = 0;
}

}  // namespace talorvex
