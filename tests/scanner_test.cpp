/*
 * Tests scanDiceCommand. A parameterized suite runs each ScanCase message through the scanner with
 * a default Trace and compares the outcome; for a command it also compares the dice count, sides,
 * modifier, sign, end position and, when given, the reply size estimate. Three instantiations
 * cover accepted commands, text that yields no command, and refusals for numbers past 32 signed
 * bits or more than 1000 dice. The trace tests capture the scanner's per-character log to pin its
 * exact wording, how it shows high bytes, and that a refusal is the last line written.
 */
#include "dice/scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "trace_capture.h"

namespace talorvex {
namespace {

// One expected scan; the fields after outcome are checked only when outcome is Command.
struct ScanCase {
    const char* message;
    ScanOutcome outcome;
    std::int32_t dice = 0, sides = 0, modifier = 0;
    bool negative = false;
    // 0 means the reply size estimate is left unchecked.
    std::int32_t estimate = 0;
    // Index of the closing parenthesis: in "(3d6+4)" it is 6.
    std::size_t end = 0;
};

// Lets gtest name a failing parameter by its message rather than by its raw bytes.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << '"' << c.message << '"'; }

class ScannerTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTest, Scans) {
    const ScanCase& expected = GetParam();
    const ScanResult result = scanDiceCommand(expected.message, Trace());
    ASSERT_EQ(result.outcome, expected.outcome);
    // Any other outcome carries no command, so nothing past the outcome is compared.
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

// Digits after the first modifier run on into it, so "(2d6+3+4)" gives 34. A second d runs 4 onto
// the sides, so "(2d6d4)" gives 64. Any minus sets negative, even "(1d6-0)". Only the first
// parenthesised command is read, and unknown bytes are skipped.
INSTANTIATE_TEST_SUITE_P(
    Commands, ScannerTest,
    ::testing::Values(
        ScanCase{"(3d6+4)", kCommand, 3, 6, 4, false, 30, 6},
        ScanCase{"(2D6)", kCommand, 2, 6, 0, false, 0, 4},
        ScanCase{"(2d6 + 3)", kCommand, 2, 6, 3, false, 0, 8},
        ScanCase{"(2d6+3+4)", kCommand, 2, 6, 34, false, 0, 8},
        ScanCase{"(2d6-3+4)", kCommand, 2, 6, 34, true, 0, 8},
        ScanCase{"(2d6+-3)", kCommand, 2, 6, 3, true, 0, 7},
        ScanCase{"(2d6d4)", kCommand, 2, 64, 0, false, 0, 6},
        ScanCase{"(1d6)(2d8)", kCommand, 1, 6, 0, false, 0, 4},
        ScanCase{"(1d6-0)", kCommand, 1, 6, 0, true, 0, 6},
        ScanCase{"(007d06)", kCommand, 7, 6, 0, false, 21 + 2 + 5, 7},  // leading zeros count in the estimate
        ScanCase{"(x(1\xc3\xa9" "d!6)", kCommand, 1, 6, 0, false, 0, 9},  // other bytes are skipped
        ScanCase{"(1000d2147483647)", kCommand, 1000, 2147483647, 0, false, 0, 16},
        ScanCase{"(1d1+2147483647)", kCommand, 1, 1, 2147483647, false, 0, 15}));

// "(d6) (2d6)" shows that a bad first group ends the scan rather than moving on to the next one.
INSTANTIATE_TEST_SUITE_P(NoCommand, ScannerTest,
                         ::testing::Values(ScanCase{"(d6)", kNone}, ScanCase{"(0d6)", kNone},
                                           ScanCase{"(2d0)", kNone}, ScanCase{"(36)", kNone},
                                           ScanCase{"(2x6)", kNone}, ScanCase{"(3d6", kNone},
                                           ScanCase{"(d6) (2d6)", kNone}, ScanCase{"(", kNone}));

// Numbers that do not fit in 32 signed bits, and counts above the bound.
INSTANTIATE_TEST_SUITE_P(Refused, ScannerTest,
                         ::testing::Values(ScanCase{"(2147483648d6)", kRefused},
                                           ScanCase{"(1d2147483648)", kRefused},
                                           ScanCase{"(1d6+2147483648)", kRefused},
                                           ScanCase{"(1d6+99999999999999999999)", kRefused},
                                           ScanCase{"(1d6d99999999999)", kRefused},
                                           ScanCase{"(1001d6)", kRefused},
                                           // would wrap to 1
                                           ScanCase{"(4294967297d6)", kRefused}));

// Each character after the opening parenthesis is traced with its byte value, and each digit with
// the running number before and after adding it. Tracing stops at the closing parenthesis, so the
// trailing x never appears.
TEST(ScannerTraceTest, TracesEveryCharacterItLooksAt) {
    testing::TraceCapture capture;
    scanDiceCommand("(1d2+3)x", capture.trace());
    EXPECT_EQ(capture.text(),
              "pos: 1, is: 1 or 49\n"
              "Found a number: 1, CurrentNumber: 0\n"
              "After adding: 1\n"
              "pos: 2, is: d or 100\n"
              "Found a D\n"
              "pos: 3, is: 2 or 50\n"
              "Found a number: 2, CurrentNumber: 0\n"
              "After adding: 2\n"
              "pos: 4, is: + or 43\n"
              "pos: 5, is: 3 or 51\n"
              "Found a number: 3, CurrentNumber: 0\n"
              "After adding: 3\n"
              "pos: 6, is: ) or 41\n");
}

TEST(ScannerTraceTest, HighBytesAreTracedAsNegative) {
    testing::TraceCapture capture;
    scanDiceCommand("(\xff", capture.trace());
    // The expected -1 shows that the byte is traced as a signed char.
    EXPECT_EQ(capture.text(), "pos: 1, is: \xff or -1\n");
}

TEST(ScannerTraceTest, RefusalsSayWhyAndStopTheScan) {
    testing::TraceCapture tooLarge;
    scanDiceCommand("(1d21474836470)", tooLarge.trace());
    const std::string tooLargeText = tooLarge.text();
    // The first ten digits still fit at 2147483647, and the refusal comes only when the final 0 is
    // added.
    EXPECT_NE(tooLargeText.find("After adding: 2147483647\n"), std::string::npos);
    EXPECT_TRUE(tooLargeText.ends_with("Refused: a number in the command is larger than 2147483647\n"))
        << tooLargeText;

    testing::TraceCapture tooMany;
    scanDiceCommand("(1001d6)(1d6)", tooMany.trace());
    // The 1000-dice bound is checked at the closing parenthesis at position 7, and the scan ends
    // there, so the second command is never traced.
    EXPECT_TRUE(tooMany.text().ends_with("pos: 7, is: ) or 41\nRefused: 1001 dice asked for, at most 1000 are rolled\n"))
        << tooMany.text();
}

}  // namespace
}  // namespace talorvex
