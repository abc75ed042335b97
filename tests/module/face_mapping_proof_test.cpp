// A proof, by exact integer arithmetic, that the face mapping is as fair as
// 32-bit words allow for every die of 1 to 1000 sides.
//
// For n sides, face k (1-based) is owned by the words w with
// (k - 1) * 2^32 / n <= w < k * 2^32 / n, so its first word is
// ceil((k - 1) * 2^32 / n). The test checks that these counts of words differ
// by at most one between faces, and that the module's floating-point mapping
// puts each face's first word on that face and the word before it on the
// face below. The mapping never decreases as the word grows (each step of it
// is monotonic), so being right at every boundary means being right on all
// 2^32 words.
#include <gtest/gtest.h>

#include <cstdint>

#include "random/dice_random.h"

namespace talorvex {
namespace {

constexpr std::uint64_t kWords = std::uint64_t{1} << 32;

std::uint64_t firstWordOfFace(std::uint64_t face, std::uint64_t sides) {
    return ((face - 1) * kWords + sides - 1) / sides;
}

TEST(FaceMappingProofTest, EveryDieUpToAThousandSidesIsAsFairAsWordsAllow) {
    double worstRelativeDifference = 0;
    for (std::uint64_t sides = 2; sides <= 1000; ++sides) {
        const auto max = static_cast<std::int32_t>(sides);
        std::uint64_t fewest = kWords;
        std::uint64_t most = 0;
        for (std::uint64_t face = 1; face <= sides; ++face) {
            const std::uint64_t first = firstWordOfFace(face, sides);
            const std::uint64_t words = firstWordOfFace(face + 1, sides) - first;
            fewest = std::min(fewest, words);
            most = std::max(most, words);
            ASSERT_EQ(DiceRandom::scaleWord(static_cast<std::uint32_t>(first), 1, max), static_cast<std::int32_t>(face))
                << "first word of face " << face << " of d" << sides;
            if (face > 1) {
                ASSERT_EQ(DiceRandom::scaleWord(static_cast<std::uint32_t>(first - 1), 1, max),
                          static_cast<std::int32_t>(face - 1))
                    << "last word of face " << face - 1 << " of d" << sides;
            }
        }
        ASSERT_LE(most - fewest, 1u) << "d" << sides;
        ASSERT_EQ(DiceRandom::scaleWord(0xffffffffu, 1, max), max) << "d" << sides;
        worstRelativeDifference =
            std::max(worstRelativeDifference, static_cast<double>(most - fewest) / static_cast<double>(fewest));
    }
    // The d1000 is the worst: 4294967 or 4294968 words per face.
    EXPECT_LT(worstRelativeDifference, 2.33e-7);
    std::printf("largest difference between two faces' shares, d2 to d1000: %.3g\n", worstRelativeDifference);
}

}  // namespace
}  // namespace talorvex
