#include "stats/reply_reader.h"

#include <gtest/gtest.h>

namespace talorvex::stats {
namespace {

TEST(ReplyReaderTest, ReadsEveryPartOfAReply) {
    const auto reply =
        readReply("[B]{3D6}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR], 4, [COLOR=#00AA00][B]6[/B][/COLOR]] = 11 - 4 = 7");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->count, 3);
    EXPECT_EQ(reply->sides, 6);
    ASSERT_EQ(reply->faces.size(), 3u);
    EXPECT_EQ(reply->faces[0].value, 1);
    EXPECT_EQ(reply->faces[0].mark, FaceMark::Red);
    EXPECT_EQ(reply->faces[1].mark, FaceMark::None);
    EXPECT_EQ(reply->faces[2].mark, FaceMark::Green);
    EXPECT_EQ(reply->sum, 11);
    EXPECT_TRUE(reply->hasModifier);
    EXPECT_TRUE(reply->modifierNegative);
    EXPECT_EQ(reply->modifier, 4);
    EXPECT_EQ(reply->total, 7);

    const auto plain = readReply("[B]{1D20}[/B] = [17] = 17");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasModifier);
    EXPECT_EQ(plain->total, 17);

    // Only the text given is read, though more digits follow it in memory.
    const std::string_view longer = "[B]{1D20}[/B] = [17] = 175";
    const auto cut = readReply(longer.substr(0, longer.size() - 1));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->total, 17);
}

TEST(ReplyReaderTest, RejectsAnythingElse) {
    for (const char* text : {"", "This is your private dice rolling area.", "[B]{1D20}[/B] = [17] = 17 ",
                             "[B]{1D20}[/B] = [] = 0", "[B]{1D20}[/B] = [[COLOR=#ff0000][B]1] = 1",
                             "[B]{1D20}[/B] = [17] = 17 * 2 = 34", "[B]{1D20}[/B] = [17, ] = 17",
                             // A head without its dice, though a list follows.
                             "[B]{[COLOR=#ff0000][B]1[/B][/COLOR]] = 1",
                             // A number past what the reader holds.
                             "[B]{99999999999999999999D6}[/B] = [3] = 3",
                             // Cut short: no sum, no total.
                             "[B]{1D6}[/B] = [3] = ", "[B]{1D6}[/B] = [3] = 3 + 1",
                             // A modifier's sign without its spaces, and text after the total.
                             "[B]{1D6}[/B] = [3] = 3-1 = 2", "[B]{1D6}[/B] = [3] = 3 + 1 = 4 "}) {
        EXPECT_FALSE(readReply(text)) << text;
    }
}

}  // namespace
}  // namespace talorvex::stats
