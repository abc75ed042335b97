/*
 * Checks parseStatsArguments against a table of good argument strings, comparing the command and
 * roll count it returns, and a table of bad ones, comparing the exact error text it leaves. It
 * then checks makeStatsRequest with an empty count, whose message begins with the option name it
 * is given.
 */
#include "chat/stats_request.h"

#include <gtest/gtest.h>

#include <string>

namespace talorvex::chat {
namespace {

TEST(StatsRequestTest, ReadsACommandAndACount) {
    struct Good {
        const char* arguments;
        const char* command;
        long rolls;
    };
    // Spaces before, between and after the two parts are dropped, and 10000000 is the largest
    // count accepted.
    const Good good[] = {
        {"(2d6 + 3) 5000", "(2d6 + 3)", 5000},
        {"(1d6) 1", "(1d6)", 1},
        {"  (1d6)   10000000  ", "(1d6)", 10000000},
    };
    // One error string serves every call, so each bad case checks the text its own call left in
    // it.
    std::string error;
    for (const Good& g : good) {
        const auto request = parseStatsArguments(g.arguments, error);
        ASSERT_TRUE(request) << g.arguments << ": " << error;
        EXPECT_EQ(request->command, g.command);
        EXPECT_EQ(request->rolls, g.rolls);
    }

    struct Bad {
        const char* arguments;
        const char* error;
    };
    // A count too long for a long gets the range message, not the not-a-number one, while digits
    // followed by letters (12x, 0x) are not a number.
    const Bad bad[] = {
        {"", "/stats needs a dice command and a number of rolls, for example /stats (3d6) 100000"},
        {"   ", "/stats needs a dice command and a number of rolls, for example /stats (3d6) 100000"},
        {"(3d6)", "/stats needs a dice command and a number of rolls, for example /stats (3d6) 100000"},
        {"(3d6) 0", "/stats: the number of rolls must be from 1 to 10000000"},
        {"(3d6) -5", "/stats: the number of rolls must be from 1 to 10000000"},
        {"(3d6) 10000001", "/stats: the number of rolls must be from 1 to 10000000"},
        {"(3d6) 99999999999999999999999", "/stats: the number of rolls must be from 1 to 10000000"},
        {"(3d6) many", "/stats: many is not a number of rolls"},
        {"(3d6) 12x", "/stats: 12x is not a number of rolls"},
        {"(3d6) 0x", "/stats: 0x is not a number of rolls"},
        {"3d6 100", "/stats: a dice command begins with \"(\", for example (3d6)"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(parseStatsArguments(b.arguments, error)) << b.arguments;
        EXPECT_EQ(error, b.error) << b.arguments;
    }
    // A count that is no text at all is no number.
    EXPECT_FALSE(makeStatsRequest("(3d6)", "", "--stats", error));
    // The option name passed as the third argument starts the message, and the empty count leaves
    // two spaces after its colon.
    EXPECT_EQ(error, "--stats:  is not a number of rolls");
}

}  // namespace
}  // namespace talorvex::chat
