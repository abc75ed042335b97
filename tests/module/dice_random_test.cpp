#include "random/dice_random.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace talorvex {
namespace {

TEST(DiceRandomTest, WordsAreTheStandardMt19937SequenceAfterTheWarmUp) {
    // Three regenerations of the state, so the wrapped reads are covered.
    DiceRandom random(19650218u);
    std::mt19937 reference(19650218u);
    reference.discard(DiceRandom::kWarmUpWords);
    for (int i = 0; i < 3 * 624 + 5; ++i) {
        ASSERT_EQ(random.nextWord(), reference()) << "word " << i;
    }
}

TEST(DiceRandomTest, TenThousandthWordForSeed5489IsThePublishedOne) {
    DiceRandom random(5489u);
    std::uint32_t word = 0;
    for (int i = DiceRandom::kWarmUpWords; i < 10000; ++i) {
        word = random.nextWord();
    }
    EXPECT_EQ(word, 4123659995u);
}

TEST(DiceRandomTest, ConstructionSkipsThirtySevenWords) {
    DiceRandom random(5489u);
    EXPECT_EQ(random.nextWord(), 3772830893u);
    EXPECT_EQ(random.nextWord(), 4120988587u);
}

struct SeededDraws {
    std::uint32_t seed;
    std::int32_t testDraw;
    std::vector<std::int32_t> sixSidedFaces;
};

// Names the case by its seed, so the test's name is the same on every run.
void PrintTo(const SeededDraws& draws, std::ostream* out) { *out << "seed " << draws.seed; }

class DiceRandomSeededTest : public ::testing::TestWithParam<SeededDraws> {};

TEST_P(DiceRandomSeededTest, TestDrawThenFiveSixSidedFaces) {
    DiceRandom random(GetParam().seed);
    EXPECT_EQ(random.uniformInt(0, 99), GetParam().testDraw);
    std::vector<std::int32_t> faces;
    for (int i = 0; i < 5; ++i) {
        faces.push_back(random.uniformInt(1, 6));
    }
    EXPECT_EQ(faces, GetParam().sixSidedFaces);
}

INSTANTIATE_TEST_SUITE_P(KnownSeeds, DiceRandomSeededTest,
                         ::testing::Values(SeededDraws{1, 93, {2, 5, 5, 5, 6}}, SeededDraws{0, 14, {6, 6, 6, 3, 5}}));

TEST(DiceRandomTest, DegenerateRangesDoNotDraw) {
    DiceRandom random(42);
    DiceRandom untouched(42);
    EXPECT_EQ(random.uniformInt(1, 1), 1);
    EXPECT_EQ(random.uniformInt(5, 4), DiceRandom::kEmptyRange);
    EXPECT_EQ(random.nextWord(), untouched.nextWord());
}

TEST(DiceRandomTest, ScaleWordCoversTheRangeEnds) {
    struct Case {
        std::uint32_t word;
        std::int32_t min, max, face;
    };
    const Case cases[] = {
        {0xffffffffu, 0, 99, 99},  // never 100
        {0u, 0, 99, 0},
        {0u, 1, 6, 1},
        {0xffffffffu, 1, 6, 6},
        {0x80000000u, 1, 2, 2},  // exactly half way is the upper face
        {0x7fffffffu, 1, 2, 1},
        {0xffffffffu, 1, 2147483647, 2147483647},
        {0u, 1, 2147483647, 1},
        // Negative ranges truncate toward zero: min only from word 0.
        {0u, -3, 3, -3},
        {1u << 28, -3, 3, -2},
        // A narrow range high up: the top word's scaled value rounds up to
        // max + 1 in a double, and is held at max.
        {0xffffffffu, 2147483000, 2147483001, 2147483001},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiceRandom::scaleWord(c.word, c.min, c.max), c.face)
            << "word " << c.word << " in [" << c.min << ", " << c.max << "]";
    }
}

}  // namespace
}  // namespace talorvex
