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

}  // namespace
}  // namespace talorvex::chat
