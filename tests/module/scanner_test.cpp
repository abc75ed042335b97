#include "dice/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/holds_in_order.h"
#include "tests/support/trace_capture.h"

namespace talorvex {
namespace {

struct ScanCase {
    const char* message;
    ScanOutcome outcome;
    std::int32_t dice = 0, sides = 0, modifier = 0;
    bool negative = false;
    std::int32_t estimate = 0;
    std::size_t end = 0;
};

void PrintTo(const ScanCase& c, std::ostream* out) { *out << '"' << c.message << '"'; }

class ScannerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTest, Scans) {
    const ScanCase& expected = GetParam();
    const ScanResult result = scanDiceCommand(expected.message, Trace());
    ASSERT_EQ(result.outcome, expected.outcome);
    if (expected.outcome != ScanOutcome::Command) {
        return;
    }
    EXPECT_EQ(result.command.NumOfDice, expected.dice);
    EXPECT_EQ(result.command.DiceSides, expected.sides);
    EXPECT_EQ(result.command.Modifier, expected.modifier);
    EXPECT_EQ(result.command.isNegative, expected.negative);
    EXPECT_EQ(result.command.endPosition, expected.end);
    if (expected.estimate != 0) {
        EXPECT_EQ(result.command.replySizeEstimate, expected.estimate);
    }
}

constexpr auto kCommand = ScanOutcome::Command;
constexpr auto kNone = ScanOutcome::NoCommand;
constexpr auto kRefused = ScanOutcome::Refused;

INSTANTIATE_TEST_SUITE_P(
    Commands, ScannerTest,
    ::testing::Values(
        ScanCase{"(3d6+4)", kCommand, 3, 6, 4, false, 30, 6}, ScanCase{"(2D6)", kCommand, 2, 6, 0, false, 0, 4},
        ScanCase{"(2d6 + 3)", kCommand, 2, 6, 3, false, 0, 8}, ScanCase{"(2d6+3+4)", kCommand, 2, 6, 34, false, 0, 8},
        ScanCase{"(2d6-3+4)", kCommand, 2, 6, 34, true, 0, 8}, ScanCase{"(2d6+-3)", kCommand, 2, 6, 3, true, 0, 7},
        ScanCase{"(2d6d4)", kCommand, 2, 64, 0, false, 0, 6}, ScanCase{"(1d6)(2d8)", kCommand, 1, 6, 0, false, 0, 4},
        ScanCase{"(1d6-0)", kCommand, 1, 6, 0, true, 0, 6},
        ScanCase{"(007d06)", kCommand, 7, 6, 0, false, 21 + 2 + 5, 7},  // leading zeros count in the estimate
        ScanCase{"(x(1\xc3\xa9"
                 "d!6)",
                 kCommand, 1, 6, 0, false, 0, 9},  // other bytes are skipped
        ScanCase{"(1000d2147483647)", kCommand, 1000, 2147483647, 0, false, 0, 16},
        ScanCase{"(1d1+2147483647)", kCommand, 1, 1, 2147483647, false, 0, 15}));

INSTANTIATE_TEST_SUITE_P(NoCommand, ScannerTest,
                         ::testing::Values(ScanCase{"(d6)", kNone}, ScanCase{"(0d6)", kNone}, ScanCase{"(2d0)", kNone},
                                           ScanCase{"(36)", kNone}, ScanCase{"(2x6)", kNone}, ScanCase{"(3d6", kNone},
                                           ScanCase{"(d6) (2d6)", kNone}, ScanCase{"(", kNone},
                                           // A long number alone is no command: nothing completes it.
                                           ScanCase{"(edited) call +44 20 7946 0958", kNone},
                                           ScanCase{"(99999999999", kNone}, ScanCase{"(99999999999)", kNone},
                                           ScanCase{"(0d99999999999)", kNone}, ScanCase{"(1d99999999999", kNone}));

// Numbers that do not fit in 32 signed bits, and counts above the bound.
INSTANTIATE_TEST_SUITE_P(Refused, ScannerTest,
                         ::testing::Values(ScanCase{"(2147483648d6)", kRefused}, ScanCase{"(1d2147483648)", kRefused},
                                           ScanCase{"(1d6+2147483648)", kRefused},
                                           ScanCase{"(1d6+99999999999999999999)", kRefused},
                                           ScanCase{"(1d6d99999999999)", kRefused}, ScanCase{"(1001d6)", kRefused},
                                           ScanCase{"(99999999999d6)", kRefused},
                                           // refused at the ")" that completes it, not before
                                           ScanCase{"(99999999999) then d6)", kRefused},
                                           // would wrap to 1
                                           ScanCase{"(4294967297d6)", kRefused}));

// Each sign adds 4 to the estimate; a message of half a billion of them
// takes it to the top of 32 bits, where it stops rather than wrapping.
TEST(ScannerTest, EstimateStopsAtTheTopOfAVeryLongMessage) {
    constexpr std::size_t kSignsToTheTop = 536870907;  // 21 + 4 * this passes 2147483647
    std::string message;
    message.reserve(kSignsToTheTop + 6);  // one block: a 32-bit process has room for it once, not twice
    message = "(1d6";
    message.append(kSignsToTheTop, '+');
    message += ')';
    const ScanResult result = scanDiceCommand(message.c_str(), Trace());
    ASSERT_EQ(result.outcome, ScanOutcome::Command);
    EXPECT_EQ(result.command.replySizeEstimate, 2147483647);
}

TEST(ScannerTraceTest, HighBytesAreTracedAsNegative) {
    testing::TraceCapture capture;
    scanDiceCommand("(\xff", capture.trace());
    EXPECT_EQ(capture.text(), "pos: 1, is: \xff or -1\n");
}

// What sets each case's trace apart; the character-by-character lines of a
// whole message are pinned once, in the message handler's golden trace.
TEST(ScannerTraceTest, LongNumbersAndRefusalsSayWhyAndStopTheScan) {
    struct Case {
        const char* message;
        std::vector<std::string> lines;  // in order
        std::string end;                 // the trace's last lines: the scan stops there
    };
    const Case cases[] = {
        {"(1d2+3)x",
         {"pos: 1, is: 1 or 49\nFound a number: 1, CurrentNumber: 0\nAfter adding: 1\n",
          "pos: 2, is: d or 100\nFound a D\n", "pos: 4, is: + or 43\npos: 5, is: 3 or 51\n"},
         "pos: 6, is: ) or 41\n"},
        // The number is held at the largest and read on; the ")" refuses it.
        {"(1d21474836501)(1d6)",
         {"Found a number: 5, CurrentNumber: 21474836\nAfter adding: 214748365\n",
          "pos: 12, is: 0 or 48\nFound a number: 0, CurrentNumber: 214748365\nToo large: held at 2147483647\n",
          "pos: 13, is: 1 or 49\nFound a number: 1, CurrentNumber: 2147483647\nToo large: held at 2147483647\n"},
         "pos: 14, is: ) or 41\nRefused: a number in the command is larger than 2147483647\n"},
        {"(1001d6)(1d6)",
         {"Found a number: 1, CurrentNumber: 100\nAfter adding: 1001\n", "pos: 5, is: d or 100\nFound a D\n"},
         "pos: 7, is: ) or 41\nRefused: 1001 dice asked for, at most 1000 are rolled\n"},
    };
    for (const Case& c : cases) {
        testing::TraceCapture capture;
        scanDiceCommand(c.message, capture.trace());
        const std::string trace = capture.text();
        EXPECT_TRUE(testing::holdsInOrder(trace, c.lines)) << c.message;
        EXPECT_TRUE(trace.ends_with(c.end)) << c.message << ":\n" << trace;
    }
}

}  // namespace
}  // namespace talorvex
