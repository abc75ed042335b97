#include "chat/visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace talorvex::chat {
namespace {

TEST(VisibleTextTest, OnlyPrintableCharactersReachTheTerminal) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain (3d6+4)", "plain (3d6+4)"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb2"},  // é € 🎲
        {"\x1b[2J\x07\x7f\n", "^[[2J^G^?^J"},
        {"\x1f~\xc2\xa0", "^_~\xc2\xa0"},          // the last C0 control; the last ASCII; no-break space
        {"\xc2\x80\xc2\x9f", "<U+0080><U+009F>"},  // the first and last C1 controls
        {"\xc2\x9b"
         "31m \xc2\x85",
         "<U+009B>31m <U+0085>"},  // C1 controls in UTF-8
        {"\x9b"
         "31m",
         "<0x9B>31m"},  // a lone C1 byte
        {"\xff\xfe", "<0xFF><0xFE>"},
        {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "<0xC0><0xAF> <0xED><0xA0><0x80> <0xF4><0x90><0x80><0x80>"},
        {"\xe2\x82", "<0xE2><0x82>"},  // cut short
        // The last character; either side of the surrogates; a lead byte of F1.
        {"\xf4\x8f\xbf\xbf \xed\x9f\xbf \xee\x80\x80 \xf1\x80\x80\x80",
         "\xf4\x8f\xbf\xbf \xed\x9f\xbf \xee\x80\x80 \xf1\x80\x80\x80"},
        // The last surrogate; a lead byte UTF-8 never uses.
        {"\xed\xbf\xbf \xf8\x90\x80\x80", "<0xED><0xBF><0xBF> <0xF8><0x90><0x80><0x80>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleText(c.text), c.shown) << ::testing::PrintToString(c.text);
        EXPECT_EQ(isPlainText(c.text), c.text == c.shown) << ::testing::PrintToString(c.text);
    }
    EXPECT_EQ(visibleText("two\nlines\x1b", true), "two\nlines^[");
}

// A long text is made visible into room taken once, not grown a character
// at a time.
TEST(VisibleTextTest, ALongTextIsShownIntoRoomTakenOnce) {
    const std::string text(100000, 'x');
    const std::string shown = visibleText(text, false);
    EXPECT_EQ(shown, text);
    EXPECT_LE(shown.capacity(), text.size());
}

TEST(VisibleTextTest, CountsCharactersOfValidUtf8Only) {
    EXPECT_EQ(characterCount("Jos\xc3\xa9"), 4u);
    EXPECT_EQ(characterCount("\xf0\x9f\x8e\xb2"), 1u);
    EXPECT_EQ(characterCount(""), 0u);
    EXPECT_FALSE(
        characterCount("a\x9b"
                       "b"));
    EXPECT_FALSE(characterCount("\xc3"));
}

// A character split between two pieces of a stream is shown whole.
TEST(VisibleTextTest, AStreamHoldsASplitCharacterUntilItIsWhole) {
    VisibleStream stream;
    EXPECT_EQ(stream.take("caf\xc3"), "caf");
    EXPECT_EQ(stream.take("\xa9\n\xe2\x82"), "\xc3\xa9\n");
    EXPECT_EQ(stream.take("\xac\x1b"), "\xe2\x82\xac^[");
    EXPECT_EQ(stream.take("\xc2"), "");
    EXPECT_EQ(stream.take("\x9b"), "<U+009B>");
    EXPECT_EQ(stream.take("\xf0\x9f\x8e"), "");
    EXPECT_EQ(stream.take("\xb2"), "\xf0\x9f\x8e\xb2");
    // Stray continuation bytes are no character to wait for.
    EXPECT_EQ(stream.take("a\x80\x80\x80"), "a<0x80><0x80><0x80>");
    EXPECT_EQ(stream.take("\xf0\x9f"), "");
    EXPECT_EQ(stream.finish(), "<0xF0><0x9F>");
    EXPECT_EQ(stream.take("x"), "x") << "what finish() showed is gone";
}

// What a name must and must not hold, read character by character; a byte
// that is no UTF-8 stands for itself (it is shown by its value).
TEST(VisibleTextTest, FindsVisibleCharactersBlankStartsAndDirectionControls) {
    struct Case {
        const char* text;
        bool visible;
        bool directionControls;
        std::size_t blankStart;  // bytes at the start that show as nothing
    };
    const Case cases[] = {
        {"", false, false, 0},
        {" \xe2\x80\x8b\xef\xbb\xbf", false, false, 7},
        {" a", true, false, 1},
        {"\xff", true, false, 0},
        {"a\xe2\x80\x8e", true, true, 0},     // U+200E, left-to-right mark
        {"a\xe2\x80\x8f", true, true, 0},     // U+200F
        {"a\xe2\x81\xa9", true, true, 0},     // U+2069, the last isolate
        {"a\xe2\x81\xa6", true, true, 0},     // U+2066, the first
        {"a\xe2\x80\xaa", true, true, 0},     // U+202A, the first embedding
        {"a\xd8\x9c", true, true, 0},         // U+061C, the Arabic letter mark
        {"\xff\xe2\x80\xae", true, true, 0},  // after a byte that is no UTF-8
        {"\xd8\xb9\xd9\x84\xd9\x8a", true, false, 0},
        {"a\xe2\x80\xa9\xe2\x81\xa5\xe2\x81\xaa", true, false, 0},  // U+2029, U+2065 and U+206A, next to them
        // U+200D, U+2010, U+202F, U+061B and U+061D, next to the others
        {"a\xe2\x80\x8d\xe2\x80\x90\xe2\x80\xaf\xd8\x9b\xd8\x9d", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hasVisibleCharacter(c.text), c.visible);
        EXPECT_EQ(holdsDirectionControls(c.text), c.directionControls);
        EXPECT_EQ(blankStartLength(c.text), c.blankStart);
    }
}

}  // namespace
}  // namespace talorvex::chat
