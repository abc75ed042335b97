#include "chat/display.h"

#include <gtest/gtest.h>

#include <string>

namespace talorvex::chat {
namespace {

// Every kind of line, as text and rendered: what others wrote is made
// visible, the markup is turned into colour only when rendered, and only the
// host's own codes open and close a rendered line.
TEST(DisplayTest, EachLineAsTextAndRendered) {
    struct Case {
        std::string shown, expected;
    };
    const Case cases[] = {
        {chatLine("channel", "alice", "(1d6)", "", false), "[channel] alice: (1d6)\n"},
        {chatLine("private", "you", "[B]{1D6}[/B] = [3] = 3", "Talorvex", false),
         "[private] you (via Talorvex): [B]{1D6}[/B] = [3] = 3\n"},
        {chatLine("server", "you", "[B]{1D6}[/B] = [3] = 3", "Talorvex", true),
         "[server] you (via Talorvex): \x1b[0m\x1b[1m{1D6}\x1b[0m = [3] = 3\n"},
        {chatLine("channel", "a\x1b]0;x\x07", "\x1b[2J", "", true), "[channel] a^[]0;x^G: ^[[2J\n"},
        {noticeLine("you are now sending as bob", false), "-- you are now sending as bob\n"},
        {noticeLine("you are now sending as bob", true), "\x1b[2m-- you are now sending as bob\x1b[0m\n"},
        {logLine("Error querying own client id", 1, "Plugin", 7, false),
         "** log [Plugin, level 1, connection 7] Error querying own client id\n"},
        {logLine("bad\x1b[31m", 4, "Pl\x07", 18446744073709551615u, true),
         "\x1b[33m** log [Pl^G, level 4, connection 18446744073709551615] bad^[[31m\x1b[0m\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, c.expected);
    }
}

// Lines longer than the terminal is wide break at the last space that fits
// (the last column left free) and go on indented by two; a word too long
// for the row, or a break that would fall inside a line's own indent, is
// left for the terminal to cut. Narrow widths are taken as 20 columns.
TEST(DisplayTest, LongLinesBreakBetweenWords) {
    const std::string tooLong(30, 'x');
    struct Case {
        std::string text;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {"fits\n\nexactly twenty chars\n", 21, "fits\n\nexactly twenty chars\n"},
        {"one two three four five six seven\n", 21, "one two three four\n  five six seven\n"},
        {"  x 1234567890 1234567890 1234567890\n", 21, "  x 1234567890\n  1234567890\n  1234567890\n"},
        {"12345 12345 12345 12345", 5, "12345 12345 12345\n  12345"},
        {"12345 12345 12345 12", 5, "12345 12345 12345 12"},
        {"12345 12345 12345 123", 5, "12345 12345 12345\n  123"},
        {"          abcdefghijklmnopqrstuvwxyz\n", 21, "          abcdefghijklmnopqrstuvwxyz\n"},
        {"ab " + tooLong + "\nend\n", 21, "ab\n  " + tooLong + "\nend\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrappedToWidth(c.text, c.width), c.expected) << c.text << " at " << c.width;
    }
}

// A long report that needs no break is laid out into room taken once, not
// grown line by line.
TEST(DisplayTest, ALongReportIsLaidOutIntoRoomTakenOnce) {
    std::string report;
    for (int line = 0; line < 20000; ++line) {
        report += "sum 1\n";
    }
    const std::string wrapped = wrappedToWidth(report, 80);
    EXPECT_EQ(wrapped, report);
    EXPECT_LE(wrapped.capacity(), report.size());
}

}  // namespace
}  // namespace talorvex::chat
