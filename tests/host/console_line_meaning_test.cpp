#include "host/console_line_meaning.h"

#include <gtest/gtest.h>

#include <string>

#include "host/wide_text.h"

namespace talorvex::host {
namespace {

TEST(ConsoleLineMeaningTest, LinesEndsAndDrops) {
    struct Case {
        std::u16string typed;
        ConsoleRead meaning;
        std::string line;
    };
    const Case cases[] = {
        {u"(1d6) \u00a1ol\u00e9!\r\n", ConsoleRead::Line, "(1d6) \xc2\xa1ol\xc3\xa9!"},
        {u"\r\n", ConsoleRead::Line, ""},
        {u"x\n", ConsoleRead::Line, "x"},
        // Ctrl-Z Enter, with or without text after it, ends the input.
        {u"\x1a\r\n", ConsoleRead::End, ""},
        {u"\x1a"
         u"abc\r\n",
         ConsoleRead::End, ""},
        // Ctrl-C: the console hands back what it had, without a line break.
        {u"", ConsoleRead::Dropped, ""},
        {u"(1d8)", ConsoleRead::Dropped, ""},
        // Ctrl-Z inside a line is a character like any other.
        {u"a\x1a\r\n", ConsoleRead::Line, "a\x1a"},
    };
    for (const Case& c : cases) {
        std::string line;
        EXPECT_EQ(consoleLineMeaning(c.typed, line), c.meaning) << utf8FromUtf16(c.typed);
        EXPECT_EQ(line, c.line) << utf8FromUtf16(c.typed);
    }
}

}  // namespace
}  // namespace talorvex::host
