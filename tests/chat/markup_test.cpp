#include "chat/markup.h"

#include <gtest/gtest.h>

namespace talorvex::chat {
namespace {

TEST(MarkupTest, ShowsBoldAndTheFaceColoursOnATerminal) {
    struct Case {
        const char* markup;
        const char* shown;
    };
    const Case cases[] = {
        {"[B]{1D6}[/B] = [3] = 3", "\x1b[0m\x1b[1m{1D6}\x1b[0m = [3] = 3"},
        {"[[COLOR=#ff0000][B]1[/B][/COLOR], [COLOR=#00AA00][B]6[/B][/COLOR]]",
         "[\x1b[0m\x1b[31m\x1b[0m\x1b[1m\x1b[31m1\x1b[0m\x1b[31m\x1b[0m, \x1b[0m\x1b[32m\x1b[0m\x1b[1m\x1b[32m6\x1b[0m"
         "\x1b[32m\x1b[0m]"},
        {"[COLOR=#102030]x[/COLOR]", "\x1b[0m\x1b[38;2;16;32;48mx\x1b[0m"},
        // Not tags: shown as typed.
        {"[b] [/B] [COLOR=red] [/COLOR] [", "[b] [/B] [COLOR=red] [/COLOR] ["},
        {"[COLOR=#f1f1-5]x", "[COLOR=#f1f1-5]x"},
        // Inside a colour too, and the colour goes on after them.
        {"[COLOR=#102030]x[i]y[/COLOR]", "\x1b[0m\x1b[38;2;16;32;48mx[i]y\x1b[0m"},
        // Colours are "#" and six hex digits, of either case, and nothing else.
        {"[COLOR=#09aAfF]x", "\x1b[0m\x1b[38;2;9;170;255mx\x1b[0m"},
        {"[COLOR=#12345]x [COLOR=x123456]x [COLOR=#1234567]x", "[COLOR=#12345]x [COLOR=x123456]x [COLOR=#1234567]x"},
        {"[COLOR=#12345g]x [COLOR=#/12345]x [COLOR=#:12345]x [COLOR=#`12345]x",
         "[COLOR=#12345g]x [COLOR=#/12345]x [COLOR=#:12345]x [COLOR=#`12345]x"},
        {"[COLOR=#@12345]x [COLOR=#G12345]x [COLOR=#-12345]x", "[COLOR=#@12345]x [COLOR=#G12345]x [COLOR=#-12345]x"},
        // Left open: the style is reset at the end.
        {"[B]x", "\x1b[0m\x1b[1mx\x1b[0m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderMarkup(c.markup), c.shown) << c.markup;
    }
}

}  // namespace
}  // namespace talorvex::chat
