// The Enter that a Windows console's Ctrl-C types for the reader, and how
// the reader finds it again among the keys waiting (host/injected_enter.cpp).
// In-process, Windows only: key records made by the test, and the keys of
// the console the suite runs on (ConsoleKeysTest, which the console test
// starts on a console of its own: tests/chat/windows_console_test.sh).
#include "host/injected_enter.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/windows_calls.h"
#include "tests/support/replaced_call.h"

namespace talorvex::host {
namespace {

template <class Function>
using Replaced = testing::ReplacedCall<WindowsCalls, Function>;

INPUT_RECORD key(WORD virtualKey, bool down, WORD repeat = 1) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    return record;
}

// The Enter the Ctrl-C handler types is one a console's line reader acts
// on: a key-down of Enter with its character, then a key-up.
TEST(InjectedEnterTest, IsAnEnterAsAKeyboardTypesIt) {
    const auto keys = injectedEnterKeys();
    const KEY_EVENT_RECORD& down = keys[0].Event.KeyEvent;
    EXPECT_EQ(keys[0].EventType, KEY_EVENT);
    EXPECT_TRUE(down.bKeyDown);
    EXPECT_EQ(down.wRepeatCount, 1);
    EXPECT_EQ(down.wVirtualKeyCode, VK_RETURN);
    EXPECT_EQ(down.wVirtualScanCode, 0x1C);
    EXPECT_EQ(down.uChar.UnicodeChar, L'\r');
    EXPECT_EQ(keys[1].EventType, KEY_EVENT);
    EXPECT_FALSE(keys[1].Event.KeyEvent.bKeyDown);
    EXPECT_EQ(keys[1].Event.KeyEvent.wVirtualKeyCode, VK_RETURN);
}

// The console's keys as a list: the oldest first, put-back keys added last.
class FakeKeys final : public WaitingKeys {
public:
    explicit FakeKeys(std::vector<INPUT_RECORD> keys) : keys_(std::move(keys)) {}
    std::vector<INPUT_RECORD> peek() override { return keys_; }
    void take(DWORD count) override { keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(count)); }
    void putBack(const INPUT_RECORD* keys, DWORD count) override {
        // Each put-back is a write into the console: none is made for no key.
        EXPECT_GT(count, 0u);
        keys_.insert(keys_.end(), keys, keys + count);
    }
    const std::vector<INPUT_RECORD>& keys() const { return keys_; }

private:
    std::vector<INPUT_RECORD> keys_;
};

// A key as the rows below name it.
std::string named(const INPUT_RECORD& record) {
    if (record.EventType != KEY_EVENT) {
        return "not a key";
    }
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    return std::to_string(key.wVirtualKeyCode) + (key.bKeyDown ? " down x" : " up x") +
           std::to_string(key.wRepeatCount);
}

std::vector<std::string> named(const std::vector<INPUT_RECORD>& records) {
    std::vector<std::string> names;
    for (const INPUT_RECORD& record : records) {
        names.push_back(named(record));
    }
    return names;
}

// After a Ctrl-C during a read: whether the line read stands, and the keys
// left waiting, for each way the keys can lie.
TEST(InjectedEnterTest, IsTakenFromTheKeysWaiting) {
    const auto injected = injectedEnterKeys();
    const INPUT_RECORD enterDown = key(VK_RETURN, true);
    const INPUT_RECORD enterUp = key(VK_RETURN, false);
    const INPUT_RECORD aDown = key('A', true);
    const INPUT_RECORD aUp = key('A', false);
    const INPUT_RECORD bDown = key('B', true);
    const INPUT_RECORD markedDown = key(VK_RETURN, true, injected[1].Event.KeyEvent.wRepeatCount);
    const INPUT_RECORD markedUpOfA = key('A', false, injected[1].Event.KeyEvent.wRepeatCount);
    // A wheel turned a little (a touchpad's delta of 13) at (1, 1): read as
    // a key, its bytes would be an Enter pressed.
    INPUT_RECORD wheel{};
    wheel.EventType = MOUSE_EVENT;
    wheel.Event.MouseEvent.dwMousePosition = {1, 1};
    wheel.Event.MouseEvent.dwButtonState = static_cast<DWORD>(VK_RETURN) << 16;
    wheel.Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
    // At (0, 0), with its buttons' state as any program may write it into
    // the console, a wheel's bytes read as the injected key-up.
    INPUT_RECORD markedWheel = wheel;
    markedWheel.Event.MouseEvent.dwMousePosition = {0, 0};
    markedWheel.Event.MouseEvent.dwButtonState =
        static_cast<DWORD>(VK_RETURN) << 16 | injected[1].Event.KeyEvent.wRepeatCount;
    struct Case {
        const char* keys;
        std::vector<INPUT_RECORD> waiting;
        bool stands;
        std::vector<INPUT_RECORD> left;
    };
    const Case cases[] = {
        // The person's Enter ended the read; the injected one waits whole.
        {"both injected keys", {injected[0], injected[1]}, true, {}},
        {"the person's Enter up, both", {enterUp, injected[0], injected[1]}, true, {enterUp}},
        {"a key typed, both, a key after", {aDown, injected[0], injected[1], bDown}, true, {bDown, aDown}},
        // The injected Enter ended the read; its key-up is left.
        {"the key-up only", {injected[1]}, false, {}},
        {"a key typed, the key-up", {aDown, aUp, injected[1]}, false, {aDown, aUp}},
        {"the key-up, a key after", {injected[1], bDown}, false, {bDown}},
        {"the person's Enter up, the key-up", {enterUp, injected[1]}, false, {enterUp}},
        {"the wheel turned, the key-up", {wheel, injected[1]}, false, {wheel}},
        // Keys that only look like it stay.
        {"nothing waiting", {}, false, {}},
        {"the person's Enter", {enterDown, enterUp}, false, {enterDown, enterUp}},
        {"a key-down carrying the mark", {markedDown}, false, {markedDown}},
        {"another key's key-up carrying the mark", {markedUpOfA}, false, {markedUpOfA}},
        {"a wheel whose bytes carry the mark", {markedWheel}, false, {markedWheel}},
    };
    for (const Case& c : cases) {
        FakeKeys keys(c.waiting);
        EXPECT_EQ(takeInjectedEnter(keys), c.stands) << c.keys;
        EXPECT_EQ(named(keys.keys()), named(c.left)) << c.keys;
    }
}

// The keys of the console this runs on, through the calls the reader makes.
// Only a console of a terminal takes keys written into it: the console test
// starts this test on one (a console without a terminal behind it refuses
// them, and the test says it was not tried).
TEST(ConsoleKeysTest, LooksAtTakesAndPutsBackTheConsolesKeys) {
    const HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) {
        GTEST_SKIP() << "NOT TRIED: no console to run on";
    }
    FlushConsoleInputBuffer(console);
    ConsoleKeys keys(console);
    EXPECT_TRUE(keys.peek().empty());
    const std::vector<INPUT_RECORD> typed = {key('A', true), key('B', true), key('C', true)};
    DWORD written = 0;
    if (WriteConsoleInputW(console, typed.data(), static_cast<DWORD>(typed.size()), &written) == 0) {
        const DWORD error = GetLastError();
        CloseHandle(console);
        GTEST_SKIP() << "NOT TRIED: this console takes no keys written into it (error " << error << ")";
    }
    EXPECT_EQ(named(keys.peek()), named(typed));
    keys.take(1);
    EXPECT_EQ(named(keys.peek()), named(std::vector{typed[1], typed[2]}));
    keys.putBack(typed.data(), 1);
    EXPECT_EQ(named(keys.peek()), named(std::vector{typed[1], typed[2], typed[0]}));
    keys.take(2);
    EXPECT_EQ(named(keys.peek()), named(std::vector{typed[0]}));  // one key waiting is a key too
    keys.take(1);
    EXPECT_TRUE(keys.peek().empty());
    CloseHandle(console);
}

// A console that cannot say how many keys wait, or says none, is not
// looked at: no keys come of it, whatever a look would have found.
DWORD g_countSaid;
BOOL g_countMade;
TEST(ConsoleKeysTest, AConsoleWithNoCountOfKeysOrNoneWaitingGivesNone) {
    const Replaced count(
        windowsCalls(), &WindowsCalls::GetNumberOfConsoleInputEvents, +[](HANDLE, DWORD* waiting) {
            *waiting = g_countSaid;
            return g_countMade;
        });
    const Replaced peek(
        windowsCalls(), &WindowsCalls::PeekConsoleInputW, +[](HANDLE, INPUT_RECORD* into, DWORD length, DWORD* read) {
            if (length > 0) {
                into[0] = key('A', true);
            }
            *read = 1;  // a look finds a key, room for it or not
            return TRUE;
        });
    const struct {
        const char* what;
        BOOL made;
        DWORD said;
    } rows[] = {{"no count, a number left behind", FALSE, 3}, {"none waiting", TRUE, 0}};
    for (const auto& row : rows) {
        g_countMade = row.made;
        g_countSaid = row.said;
        ConsoleKeys keys(nullptr);
        EXPECT_TRUE(keys.peek().empty()) << row.what;
    }
}

}  // namespace
}  // namespace talorvex::host
