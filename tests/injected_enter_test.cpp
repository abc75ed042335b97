#include "host/injected_enter.h"

#include <gtest/gtest.h>

#include <vector>

namespace talorvex::host {
namespace {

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

// What the reader takes out of the keys waiting after a Ctrl-C during its
// read, and what it puts back, for each way the keys can lie.
TEST(InjectedEnterTest, IsFoundAmongTheKeysWaiting) {
    const auto injected = injectedEnterKeys();
    const INPUT_RECORD enterDown = key(VK_RETURN, true);
    const INPUT_RECORD enterUp = key(VK_RETURN, false);
    const INPUT_RECORD aDown = key('A', true);
    const INPUT_RECORD aUp = key('A', false);
    const INPUT_RECORD markedDown = key(VK_RETURN, true, injected[1].Event.KeyEvent.wRepeatCount);
    // A wheel turned a little (a touchpad's delta of 13) at (1, 1): read as
    // a key, its bytes would be an Enter pressed.
    INPUT_RECORD wheel{};
    wheel.EventType = MOUSE_EVENT;
    wheel.Event.MouseEvent.dwMousePosition = {1, 1};
    wheel.Event.MouseEvent.dwButtonState = static_cast<DWORD>(VK_RETURN) << 16;
    wheel.Event.MouseEvent.dwEventFlags = MOUSE_WHEELED;
    struct Case {
        const char* keys;
        std::vector<INPUT_RECORD> waiting;
        std::optional<InjectedEnter> found;
    };
    const Case cases[] = {
        // The person's Enter ended the read; the injected one waits whole.
        {"both injected keys", {injected[0], injected[1]}, InjectedEnter{2, 0, true}},
        {"the person's Enter up, both", {enterUp, injected[0], injected[1]}, InjectedEnter{3, 1, true}},
        // The injected Enter ended the read; its key-up is left.
        {"the key-up only", {injected[1]}, InjectedEnter{1, 0, false}},
        {"a key typed, the key-up", {aDown, aUp, injected[1]}, InjectedEnter{3, 2, false}},
        {"a key typed, both", {aDown, injected[0], injected[1]}, InjectedEnter{3, 1, true}},
        {"the key-up, a key typed after", {injected[1], aDown}, InjectedEnter{1, 0, false}},
        {"the person's Enter up, the key-up", {enterUp, injected[1]}, InjectedEnter{2, 1, false}},
        {"the wheel turned, the key-up", {wheel, injected[1]}, InjectedEnter{2, 1, false}},
        // Keys that only look like it.
        {"nothing waiting", {}, std::nullopt},
        {"the person's Enter", {enterDown, enterUp}, std::nullopt},
        {"a key-down carrying the mark", {markedDown}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = findInjectedEnter(c.waiting.data(), static_cast<DWORD>(c.waiting.size()));
        ASSERT_EQ(found.has_value(), c.found.has_value()) << c.keys;
        if (found) {
            EXPECT_EQ(found->through, c.found->through) << c.keys;
            EXPECT_EQ(found->typedFirst, c.found->typedFirst) << c.keys;
            EXPECT_EQ(found->downWaiting, c.found->downWaiting) << c.keys;
        }
    }
}

}  // namespace
}  // namespace talorvex::host
