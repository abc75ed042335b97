#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "host/platform.h"

namespace talorvex::host {
namespace {

// Only a console of a terminal has a screen to look at: the suite's own run
// leaves this untried, and the console test runs it on one.
class ConsoleScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
        if (GetConsoleMode(screen_, &mode_) == 0 || GetConsoleScreenBufferInfo(screen_, &info_) == 0) {
            GTEST_SKIP() << "NOT TRIED: no console to run on";
        }
    }
    void TearDown() override {
        SetConsoleTextAttribute(screen_, info_.wAttributes);
        SetConsoleMode(screen_, mode_);
        SetConsoleWindowInfo(screen_, TRUE, &info_.srWindow);
        SetConsoleScreenBufferSize(screen_, info_.dwSize);
    }

    HANDLE screen_ = INVALID_HANDLE_VALUE;
    DWORD mode_ = 0;
    CONSOLE_SCREEN_BUFFER_INFO info_{};
};

// A console shows colour codes as codes until the chat turns them on.
TEST_F(ConsoleScreenTest, TerminalCodesAreTurnedOn) {
    DWORD mode = 0;
    ASSERT_NE(SetConsoleMode(screen_, mode_ & ~DWORD{ENABLE_VIRTUAL_TERMINAL_PROCESSING}), 0);
    ASSERT_NE(GetConsoleMode(screen_, &mode), 0);
    ASSERT_EQ(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u) << "this console keeps its codes on";
    EXPECT_TRUE(enableTerminalCodes(stdout));
    ASSERT_NE(GetConsoleMode(screen_, &mode), 0);
    EXPECT_NE(mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
}

// A window scrolled sideways over a wider screen is as wide as before: the
// /stats report fits the window, not the screen behind it.
TEST_F(ConsoleScreenTest, TheWidthIsTheWindowsWhereverItIsScrolled) {
    const SHORT width = static_cast<SHORT>(info_.srWindow.Right - info_.srWindow.Left + 1);
    ASSERT_EQ(terminalColumns(stdout), width);
    ASSERT_NE(SetConsoleScreenBufferSize(screen_, COORD{static_cast<SHORT>(width * 3), info_.dwSize.Y}), 0);
    SMALL_RECT scrolled = info_.srWindow;
    scrolled.Left = static_cast<SHORT>(width / 2);
    scrolled.Right = static_cast<SHORT>(scrolled.Left + width - 1);
    ASSERT_NE(SetConsoleWindowInfo(screen_, TRUE, &scrolled), 0);
    CONSOLE_SCREEN_BUFFER_INFO now{};
    ASSERT_NE(GetConsoleScreenBufferInfo(screen_, &now), 0);
    ASSERT_GT(now.srWindow.Left, 0) << "this console does not scroll sideways";
    EXPECT_EQ(terminalColumns(stdout), width);
}

// The host's codes for bold and colour reach the console as its own
// colours, which hold for the text after them until a reset, and take no
// columns: only the text moves the cursor.
TEST_F(ConsoleScreenTest, TheHostsColoursAreTheConsolesOwn) {
    const auto now = [this] {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(screen_, &info);
        return info;
    };
    const int background = info_.wAttributes & 0xFFF0;  // all but the foreground's four bits
    writeText(stdout, "\n\x1b[1m\x1b[31m");
    const CONSOLE_SCREEN_BUFFER_INFO red = now();
    EXPECT_EQ(red.wAttributes, background | FOREGROUND_RED | FOREGROUND_INTENSITY);
    EXPECT_EQ(red.dwCursorPosition.X, 0);
    writeText(stdout, "x\x1b[0m");
    const CONSOLE_SCREEN_BUFFER_INFO after = now();
    EXPECT_EQ(after.wAttributes, info_.wAttributes);
    EXPECT_EQ(after.dwCursorPosition.X, 1);
    writeText(stdout, "\n");
}

}  // namespace
}  // namespace talorvex::host
