#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/platform.h"
#include "host/wide_text.h"

namespace talorvex::host {
namespace {

// Keys as a keyboard types them: each key down with its character.
std::vector<INPUT_RECORD> typedKeys(const std::wstring& text) {
    std::vector<INPUT_RECORD> keys;
    for (const wchar_t character : text) {
        INPUT_RECORD record{};
        record.EventType = KEY_EVENT;
        record.Event.KeyEvent.bKeyDown = TRUE;
        record.Event.KeyEvent.wRepeatCount = 1;
        record.Event.KeyEvent.wVirtualKeyCode = character == L'\r' ? VK_RETURN : 0;
        record.Event.KeyEvent.uChar.UnicodeChar = character;
        keys.push_back(record);
    }
    return keys;
}

// A line longer than the reader takes from the console at once comes whole,
// not as two lines. Only a console of a terminal takes the keys the test
// writes into it: the suite's own run leaves this untried, and the console
// test runs it on one.
TEST(ConsoleLineTest, ALineLongerThanOneReadComesWhole) {
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode) == 0) {
        GTEST_SKIP() << "NOT TRIED: no console to run on";
    }
    SetConsoleMode(console, ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    FlushConsoleInputBuffer(console);
    std::wstring text;
    std::string expected;
    for (int i = 0; i < 2500; ++i) {
        text += L"\x0436x";  // Cyrillic zhe: one UTF-16 unit, two bytes of UTF-8
        expected += "\xD0\xB6x";
    }
    const std::vector<INPUT_RECORD> keys = typedKeys(text + L"\r");
    DWORD written = 0;
    if (WriteConsoleInputW(console, keys.data(), static_cast<DWORD>(keys.size()), &written) == 0) {
        const DWORD error = GetLastError();
        SetConsoleMode(console, mode);
        GTEST_SKIP() << "NOT TRIED: this console takes no keys written into it (error " << error << ")";
    }
    std::string line;
    std::string failure;
    EXPECT_EQ(readConsoleLine(line, failure), ConsoleRead::Line);
    EXPECT_EQ(line.size(), expected.size()) << "the line came cut";
    EXPECT_TRUE(line == expected) << "the line came changed";
    FlushConsoleInputBuffer(console);
    SetConsoleMode(console, mode);
}

}  // namespace
}  // namespace talorvex::host
