#include "dice/roll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/trace_capture.h"

namespace talorvex {
namespace {

DiceCommand scanned(const char* message) {
    const ScanResult scan = scanDiceCommand(message, Trace());
    EXPECT_EQ(scan.outcome, ScanOutcome::Command) << message;
    return scan.command;
}

// The roll of the command had the generator drawn these faces: each added
// as rollDice adds a drawn one.
RollResult withFaces(const DiceCommand& command, const std::vector<std::int32_t>& faces) {
    RollResult result = startRoll(command);
    for (const std::int32_t face : faces) {
        addFace(result, face, command.DiceSides);
    }
    return result;
}

struct ReplyCase {
    const char* message;
    std::vector<std::int32_t> faces;
    const char* reply;
    std::int32_t estimate;  // 0: not checked
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << '"' << c.message << '"'; }

class ReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTest, WritesTheReplyAndEstimate) {
    const ReplyCase& c = GetParam();
    const DiceCommand command = scanned(c.message);
    const RollResult result = withFaces(command, c.faces);
    EXPECT_EQ(formatReply(command, result, Trace()), c.reply);
    if (c.estimate != 0) {
        EXPECT_EQ(result.replySizeEstimate, c.estimate);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(
        ReplyCase{"(3d6+4)",
                  {1, 4, 6},
                  "[B]{3D6}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR], 4, [COLOR=#00AA00][B]6[/B][/COLOR]] = 11 + 4 = 15",
                  98},
        ReplyCase{"(2d8-3)", {5, 2}, "[B]{2D8}[/B] = [5, 2] = 7 - 3 = 4", 0},
        ReplyCase{"(1d20)", {20}, "[B]{1D20}[/B] = [[COLOR=#00AA00][B]20[/B][/COLOR]] = 20", 0},
        ReplyCase{"(10d6)",
                  {1, 2, 3, 4, 5, 6, 1, 2, 3, 4},
                  "[B]{10D6}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR], 2, 3, 4, 5, [COLOR=#00AA00][B]6[/B][/COLOR], "
                  "[COLOR=#ff0000][B]1[/B][/COLOR], 2, 3, 4] = 31",
                  144},
        // Faces at the edges of their number of digits: the reply is sized
        // from them before it is written.
        ReplyCase{"(4d100)", {9, 10, 99, 11}, "[B]{4D100}[/B] = [9, 10, 99, 11] = 129", 0},
        // Three digits; and ln(face + 1), whole part only, past the looked-up
        // faces and either side of e^5 (148).
        ReplyCase{"(6d1000)", {9, 10, 99, 100, 105, 148}, "[B]{6D1000}[/B] = [9, 10, 99, 100, 105, 148] = 471", 61},
        ReplyCase{"(1d6-0)", {3}, "[B]{1D6}[/B] = [3] = 3", 0}, ReplyCase{"(1d6+)", {3}, "[B]{1D6}[/B] = [3] = 3", 0},
        ReplyCase{"(2d6-3+4)", {3, 4}, "[B]{2D6}[/B] = [3, 4] = 7 - 34 = -27", 0},
        ReplyCase{"(1d2+9)", {1}, "[B]{1D2}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1 + 9 = 10", 62},
        ReplyCase{"(2d2)",
                  {2, 1},
                  "[B]{2D2}[/B] = [[COLOR=#00AA00][B]2[/B][/COLOR], [COLOR=#ff0000][B]1[/B][/COLOR]] = 3",
                  0},
        ReplyCase{"(1d1-11)", {1}, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1 - 11 = -10", 63},
        ReplyCase{"(007d06)",
                  {6, 6, 6, 6, 6, 6, 6},
                  "[B]{7D6}[/B] = ["
                  "[COLOR=#00AA00][B]6[/B][/COLOR], [COLOR=#00AA00][B]6[/B][/COLOR], "
                  "[COLOR=#00AA00][B]6[/B][/COLOR], [COLOR=#00AA00][B]6[/B][/COLOR], [COLOR=#00AA00][B]6[/B][/COLOR], "
                  "[COLOR=#00AA00][B]6[/B][/COLOR], [COLOR=#00AA00][B]6[/B][/COLOR]] = 42",
                  0},
        // Sums and totals past 32 bits are exact.
        ReplyCase{"(2d2147483647+2147483647)",
                  {2147483647, 2147483646},
                  "[B]{2D2147483647}[/B] = [[COLOR=#00AA00][B]2147483647[/B][/COLOR], 2147483646] = 4294967293 + "
                  "2147483647 = 6442450940",
                  0},
        ReplyCase{
            "(2d2147483647-2147483647)", {5, 7}, "[B]{2D2147483647}[/B] = [5, 7] = 12 - 2147483647 = -2147483635", 0}));

TEST(ReplyTest, EstimateIsNoBoundOnTheReply) {
    // The estimate says 217 and the reply needs 218 bytes with its zero;
    // the reply must come out whole all the same.
    const DiceCommand command = scanned("(6d1)");
    DiceRandom random(1);
    const RollResult result = rollDice(command, random, Trace());
    const std::string reply = formatReply(command, result, Trace());
    EXPECT_EQ(result.replySizeEstimate, 217);
    EXPECT_EQ(reply.size(), 217u);
    EXPECT_EQ(result.faces, std::vector<std::int32_t>(6, 1));
    EXPECT_EQ(formatReply(scanned("(1d2+9)"), withFaces(scanned("(1d2+9)"), {1}), Trace()).size(), 61u);
    EXPECT_EQ(formatReply(scanned("(1d1-11)"), withFaces(scanned("(1d1-11)"), {1}), Trace()).size(), 63u);
}

// The reply is measured from the faces it is given: a face of 0 or below
// (none that a roll draws) still comes out whole, sign and all, and a roll of
// no dice lists none.
TEST(ReplyTest, IsSizedToAnyFacesItIsGiven) {
    struct Case {
        const char* message;
        std::vector<std::int32_t> faces;
        std::int64_t sum;
        const char* reply;
    };
    const Case cases[] = {
        {"(3d6)", {0, -9, -2147483647 - 1}, -2147483657, "[B]{3D6}[/B] = [0, -9, -2147483648] = -2147483657"},
        {"(2d6+1)", {-10, 0}, -10, "[B]{2D6}[/B] = [-10, 0] = -10 + 1 = -9"},
        {"(3d6)", {}, 0, "[B]{3D6}[/B] = [] = 0"},
    };
    for (const Case& c : cases) {
        const DiceCommand command = scanned(c.message);
        RollResult result = startRoll(command);
        result.faces = c.faces;
        result.sum = c.sum;
        EXPECT_EQ(formatReply(command, result, Trace()), c.reply) << c.message;
    }
}

// The estimate grows with each face and stops at the top of 32 bits rather
// than wrapping, for a face that is marked and one that is not.
TEST(ReplyTest, EstimateStopsAtTheTop) {
    constexpr std::int32_t kTop = 2147483647;
    struct Case {
        std::int32_t before, face;
        std::int32_t after;
    };
    // On a d6: ln(5 + 1) and ln(6 + 1) are below 2, and a 6 is marked (30).
    const Case cases[] = {
        {kTop - 40, 6, kTop - 7},  // 2147483607 + 2 + 1.9 + 30, with room to spare
        {kTop - 20, 6, kTop},      // the mark would pass the top
        {kTop - 1, 5, kTop},       // the face's own share would pass it
        {kTop, 5, kTop},
    };
    for (const Case& c : cases) {
        RollResult result;
        result.replySizeEstimate = c.before;
        addFace(result, c.face, 6);
        EXPECT_EQ(result.replySizeEstimate, c.after) << c.before << " then " << c.face;
    }
}

// The faces are held in one allocation of their count, made before the
// first is drawn.
TEST(RollTest, HoldsItsFacesInOneAllocationOfTheirCount) {
    DiceRandom random(1);
    for (const std::int32_t dice : {0, 1, 7, 1000}) {
        DiceCommand command;
        command.NumOfDice = dice;
        command.DiceSides = 6;
        const RollResult result = rollDice(command, random, Trace());
        EXPECT_EQ(result.faces.size(), static_cast<std::size_t>(dice));
        EXPECT_EQ(result.faces.capacity(), static_cast<std::size_t>(dice)) << dice << " dice";
    }
}

// The scanner refuses a negative count before a roll, but a roll given one
// still ends safely: it rolls nothing and reserves nothing.
TEST(RollTest, ANegativeCountRollsNothing) {
    DiceRandom random(1);
    DiceCommand negative;
    negative.NumOfDice = -1;
    negative.DiceSides = 6;
    const RollResult none = rollDice(negative, random, Trace());
    EXPECT_TRUE(none.faces.empty());
    EXPECT_EQ(none.faces.capacity(), 0u);
}

// A die of no sides (refused by the scanner, as the wrap-around past 32 bits
// would make one) draws the empty range's answer for each die; its estimate
// stays defined: 2 per die, nothing for the face.
TEST(RollTest, ADieOfNoSidesKeepsItsEstimateDefined) {
    for (const std::int32_t sides : {0, -5}) {
        DiceRandom random(1);
        DiceCommand command;
        command.NumOfDice = 3;
        command.DiceSides = sides;
        command.replySizeEstimate = 100;
        const RollResult result = rollDice(command, random, Trace());
        EXPECT_EQ(result.faces, std::vector<std::int32_t>(3, DiceRandom::kEmptyRange)) << sides;
        EXPECT_EQ(result.replySizeEstimate, 106) << sides;
    }
}

TEST(RollTest, DrawsOneFacePerDieAndTracesTheRunningSum) {
    DiceRandom random(1);
    ASSERT_EQ(random.uniformInt(0, 99), 93);  // the start-up test draw
    testing::TraceCapture capture;
    const DiceCommand command = scanned("(5d6-2)");
    const RollResult result = rollDice(command, random, capture.trace());
    formatReply(command, result, capture.trace());
    EXPECT_EQ(result.faces, (std::vector<std::int32_t>{2, 5, 5, 5, 6}));
    EXPECT_EQ(result.sum, 23);
    EXPECT_EQ(result.signedModifier, -2);
    EXPECT_EQ(capture.text(),
              "Dice: 5 D 6 -2\n"
              "2, 2\n5, 7\n5, 12\n5, 17\n6, 23\n"
              "ResultsSize: 75\n"
              ">[B]{5D6}[/B] = [2, 5, 5, 5, [COLOR=#00AA00][B]6[/B][/COLOR]] = 23 - 2 = 21<\n");
}

TEST(RollTest, LargeSumsAreTracedExactly) {
    DiceRandom random(5);
    testing::TraceCapture capture;
    const RollResult result = rollDice(scanned("(1000d2147483647)"), random, capture.trace());
    EXPECT_GT(result.sum, std::int64_t{2147483647});
    const std::string trace = capture.text();
    const std::string lastLine = std::to_string(result.faces.back()) + ", " + std::to_string(result.sum) + "\n";
    EXPECT_NE(trace.find(lastLine), std::string::npos) << "expected the line " << lastLine;
}

}  // namespace
}  // namespace talorvex
