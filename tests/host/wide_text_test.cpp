#include "host/wide_text.h"

#include <gtest/gtest.h>

namespace talorvex::host {
namespace {

TEST(WideTextTest, ConvertsEveryScriptBothWays) {
    // ASCII, Latin, CJK and a character beyond the 16-bit plane (a pair of
    // surrogates in UTF-16).
    const std::string utf8 = "Jos\xc3\xa9 \xc2\xa1ol\xc3\xa9! \xe4\xbd\xa0\xe5\xa5\xbd \xf0\x9f\x8e\xb2";
    const std::u16string utf16 = u"Jos\u00e9 \u00a1ol\u00e9! \u4f60\u597d \U0001F3B2";
    EXPECT_EQ(utf16FromUtf8(utf8), utf16);
    EXPECT_EQ(utf8FromUtf16(utf16), utf8);
}

// The first and last character of each length, either side of the
// surrogates, and the first and last beyond the 16-bit plane.
TEST(WideTextTest, ConvertsTheEdgesOfEachLengthBothWays) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"\x7f", u"\x7f"},
        {"\xc2\x80", u"\x80"},
        {"\xdf\xbf", u"\x7ff"},
        {"\xe0\xa0\x80", u"\x800"},
        {"\xed\x9f\xbf", u"\xd7ff"},
        {"\xee\x80\x80", u"\xe000"},
        {"\xef\xbf\xbf", u"\xffff"},
        {"\xf0\x90\x80\x80", u"\xd800\xdc00"},
        {"\xf4\x8f\xbf\xbf", u"\xdbff\xdfff"},
        // A tag letter (U+E0041): its second byte carries six bits of the
        // character, the high ones among them.
        {"\xf3\xa0\x81\x81", u"\xdb40\xdc41"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16) << ::testing::PrintToString(c.utf8);
        EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8) << ::testing::PrintToString(c.utf8);
    }
}

TEST(WideTextTest, WhatDoesNotConvertBecomesTheReplacementCharacter) {
    // A lone byte past ASCII, an overlong "/", a cut sequence, a surrogate
    // written in UTF-8.
    EXPECT_EQ(utf16FromUtf8("a\x9b"
                            "b\xc0\xaf\xe4\xbd\xed\xa0\x80"),
              u"a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
    const char16_t lone[] = {u'x', 0xD83C, u'y', 0xDFB2, 0};
    EXPECT_EQ(utf8FromUtf16(lone), "x\xef\xbf\xbdy\xef\xbf\xbd");
    // Surrogates at the edges of their ranges that make no pair: a high one
    // before a character just past the low ones, two high ones, two low
    // ones, and a low one after a character just below the high ones.
    const std::string replacement = "\xef\xbf\xbd";
    EXPECT_EQ(utf8FromUtf16(u"\xd800\xe000"), replacement + "\xee\x80\x80");
    EXPECT_EQ(utf8FromUtf16(u"\xdbff\xdbff"), replacement + replacement);
    EXPECT_EQ(utf8FromUtf16(u"\xdc00\xdfff"), replacement + replacement);
    EXPECT_EQ(utf8FromUtf16(u"\xd7ff\xdc00"), "\xed\x9f\xbf" + replacement);
}

// A long line for the console is converted into room taken once, a unit
// for each byte at most, not grown a character at a time.
TEST(WideTextTest, ALongLineIsConvertedIntoRoomTakenOnce) {
    const std::string line(100000, 'x');
    const std::u16string converted = utf16FromUtf8(line);
    EXPECT_EQ(converted.size(), line.size());
    EXPECT_LE(converted.capacity(), line.size());
}

}  // namespace
}  // namespace talorvex::host
