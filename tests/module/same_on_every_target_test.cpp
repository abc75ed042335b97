// What must come out the same on every target: the 32-bit and 64-bit
// builds, Linux and Windows. (The host table's layout on each target is
// checked by the compiler, in plugin/host_functions.h.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dice/roll.h"
#include "dice/scanner.h"
#include "tests/support/trace_capture.h"

namespace talorvex {
namespace {

// Faces and estimates for the largest dice, where the product of a word
// and the side count needs more than 53 bits and x87's extended precision
// would round differently. Every build must reproduce these values, which
// the 64-bit build computes with plain double arithmetic.
struct LargeDie {
    const char* command;
    std::vector<std::int32_t> faces;
    std::int32_t estimate;
};

TEST(SameOnEveryTargetTest, LargestDiceRollTheSameFacesAndEstimates) {
    const LargeDie expected[] = {
        {"(8d2147483647)",
         {836800989, 659139637, 337476128, 346040495, 2074644414, 1956125823, 225213840, 129146586},
         207},
        {"(8d2147483646)",
         {1641751244, 1532543603, 758565362, 828816301, 1022979456, 1058686831, 880273131, 1856791158},
         213},
        {"(8d2147483645)",
         {2134409807, 95163740, 1932567582, 1495795298, 963898840, 635868538, 894399906, 776526295},
         211},
        {"(8d2147483600)",
         {1857747736, 1458064063, 552127542, 795355889, 1994798426, 383346654, 1548767874, 284123609},
         212},
        {"(8d2000000001)",
         {418202182, 1311182325, 1688139765, 1045662936, 1564429343, 1008430034, 952257187, 170532972},
         209},
        {"(8d1073741825)",
         {952607778, 617692776, 92896789, 299364626, 525459145, 797297195, 224268232, 297428384},
         205},
        {"(8d2147483647+5)",
         {225028556, 1765879930, 1025919173, 649527401, 224875094, 1425244388, 1001079231, 500044743},
         215},
        {"(8d1999999999)",
         {901427249, 33252463, 371290546, 982486367, 1347195829, 735175458, 1593090766, 1243871376},
         208},
    };
    DiceRandom random(20261211u);
    for (const LargeDie& die : expected) {
        const ScanResult scan = scanDiceCommand(die.command, Trace());
        ASSERT_EQ(scan.outcome, ScanOutcome::Command) << die.command;
        testing::TraceCapture capture;
        const RollResult result = rollDice(scan.command, random, capture.trace());
        EXPECT_EQ(result.faces, die.faces) << die.command;
        EXPECT_NE(capture.text().find("ResultsSize: " + std::to_string(die.estimate) + "\n"), std::string::npos)
            << die.command << "\n"
            << capture.text();
    }
}

// Words whose product with the side count lies just below a whole number:
// in double precision it rounds up to the next face, in x87's extended
// precision it does not. The double result is the module's.
TEST(SameOnEveryTargetTest, WordsOnTheRoundingEdgeMapLikeDoubles) {
    struct Case {
        std::uint32_t word;
        std::int32_t sides, face;
    };
    const Case cases[] = {
        {0x80000001u, 2147483647, 1073741825}, {0x2aaaaaabu, 2147483645, 357913942},
        {0x4ccccccdu, 2147483643, 644245094},  {0x19a593ffu, 2000000001, 200365544},
        {0x54c59401u, 1999999999, 662279607},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DiceRandom::scaleWord(c.word, 1, c.sides), c.face) << "word " << c.word << ", d" << c.sides;
    }
}

}  // namespace
}  // namespace talorvex
