#include "host/console_style.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "chat/display.h"
#include "chat/markup.h"

namespace talorvex::host {

// A run as a failure shows it.
[[maybe_unused]] static void PrintTo(const ConsoleRun& run, std::ostream* out) {
    *out << ::testing::PrintToString(run.text) << " in " << std::hex << run.attributes;
}

namespace {

// The console's attributes, as the console counts them.
constexpr ConsoleAttributes kGrey = 0x07;  // a console's usual text
constexpr ConsoleAttributes kYellowOnBlue = 0x1E;

// Every code the chat's display writes becomes attributes, and no code of
// it is left in the text for the console to count as characters: bold is
// bright, the faces' red and green are the console's, the log's yellow, a
// notice's dim is dark grey, and an exact colour gets the nearest of the
// console's sixteen. Codes that are not bold or colour stay in the text.
TEST(ConsoleStyleTest, TheHostsCodesBecomeAttributes) {
    struct Case {
        std::string text;
        std::vector<ConsoleRun> expected;
        ConsoleAttributes normal = kGrey;
    };
    const Case cases[] = {
        {"plain text\n", {{"plain text\n", kGrey}}},
        {chat::chatLine("channel", "you",
                        "[B]{2D6}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR], [COLOR=#00AA00][B]6[/B][/COLOR]] = 7",
                        "Talorvex", true),
         {{"[channel] you (via Talorvex): ", kGrey},
          {"{2D6}", 0x0F},
          {" = [", kGrey},
          {"1", 0x0C},
          {", ", kGrey},
          {"6", 0x0A},
          {"] = 7\n", kGrey}}},
        {chat::noticeLine("connected", true), {{"-- connected", 0x08}, {"\n", kGrey}}},
        {chat::logLine("hello", 1, "Plugin", 1, true),
         {{"** log [Plugin, level 1, connection 1] hello", 0x06}, {"\n", kGrey}}},
        {chat::renderMarkup("[COLOR=#ff00ff]m[/COLOR][COLOR=#000080]b[/COLOR]"), {{"m", 0x0D}, {"b", 0x01}}},
        // A channel lights its colour from half (128), and any makes it
        // bright from three quarters (192).
        {"\x1b[38;2;127;128;191mx\x1b[38;2;0;0;192my\x1b[38;2;0;0;0mz", {{"x", 0x03}, {"y", 0x09}, {"z", 0x00}}},
        // Several codes in one; bright colours; bold and colour ended apart.
        {"\x1b[1;32ma\x1b[22mb\x1b[39mc\x1b[91md\x1b[me",
         {{"a", 0x0A}, {"b", 0x02}, {"c", kGrey}, {"d", 0x0C}, {"e", kGrey}}},
        {"\x1b[2md\x1b[22mn", {{"d", 0x08}, {"n", kGrey}}},
        // The background stays the console's own.
        {"\x1b[31mr\x1b[0mn\x1b[2md\x1b[1mb\x1b[0m\x1b[1mB",
         {{"r", 0x14}, {"n", kYellowOnBlue}, {"db", 0x18}, {"B", kYellowOnBlue}},
         kYellowOnBlue},
        // The ends of the terminal's colours, and codes just past them.
        {"\x1b[30mk\x1b[37mw\x1b[90mK\x1b[97mW\x1b[34mb\x1b[29;89;98;38mb",
         {{"k", 0x10}, {"w", 0x17}, {"K", 0x18}, {"W", 0x1F}, {"bb", 0x11}},
         kYellowOnBlue},
        // An exact colour cut short, or a colour of another kind, is not
        // read, nor is the rest of its code; codes after a whole one are.
        {"\x1b[38;2;255;0mx\x1b[38;5;196;0;0;1my\x1b[38;2;128;0;0;1mz", {{"xy", kGrey}, {"z", 0x0C}}},
        // Codes that are not bold or colour, cut short, or not the host's.
        {"\r\x1b[Kx\x1b]0;t\x07y\x1b[1", {{"\r\x1b[Kx\x1b]0;t\x07y\x1b[1", kGrey}}},
        {"\x1b]1mx", {{"\x1b]1mx", kGrey}}},
        {"\x1b[1 mx\x1b[3/1my", {{"\x1b[1 mx\x1b[3/1my", kGrey}}},
        {"\x1b[4;44mu\x1b[38;5;196;1mv\x1b[99999999999;1mw\x1b", {{"uvw\x1b", kGrey}}},
        {"\x1b[31mr\x1b[99999999999mr", {{"rr", 0x04}}},
        // What follows a code is text, even where it reads like more of it.
        {"\x1b[31m;1;2m x", {{";1;2m x", 0x04}}},
    };
    for (const Case& c : cases) {
        ConsoleStyle style(c.normal);
        EXPECT_EQ(style.runs(c.text), c.expected) << ::testing::PrintToString(c.text);
    }
}

// What a code asks for holds until another changes it, from one text to
// the next, as on a terminal: text written after a bare code is shown in it.
TEST(ConsoleStyleTest, TheStyleHoldsFromOneTextToTheNext) {
    ConsoleStyle style(kGrey);
    EXPECT_EQ(style.current(), kGrey);
    EXPECT_EQ(style.runs("\x1b[1m"), std::vector<ConsoleRun>{});
    EXPECT_EQ(style.current(), 0x0F);
    EXPECT_EQ(style.runs("x"), (std::vector<ConsoleRun>{{"x", 0x0F}}));
    EXPECT_EQ(style.runs("\x1b[0m"), std::vector<ConsoleRun>{});
    EXPECT_EQ(style.current(), kGrey);
}

}  // namespace
}  // namespace talorvex::host
