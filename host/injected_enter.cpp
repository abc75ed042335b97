/*
 * Makes an Enter that the Ctrl-C handler writes into the console input, and later finds it among
 * the waiting keys and removes it. injectedEnterKeys gives the two records to write.
 * takeInjectedEnter works through the WaitingKeys interface: it looks at all waiting records,
 * takes everything up to the marked key-up, and writes back the keys typed before it. ConsoleKeys
 * is the real console's version of that interface.
 */
#include "host/injected_enter.h"

#include "host/windows_calls.h"

namespace talorvex::host {

namespace {

// The key-up's repeat count (which means nothing to a console on a key-up)
// is the mark.
constexpr WORD kInjectedMark = 0x7A1C;
// Enter's key on every PC keyboard (asking the system would need USER32).
constexpr WORD kEnterScanCode = 0x1C;

bool isInjectedKeyUp(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && !record.Event.KeyEvent.bKeyDown &&
           record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN && record.Event.KeyEvent.wRepeatCount == kInjectedMark;
}

bool isEnterDown(const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
           record.Event.KeyEvent.wVirtualKeyCode == VK_RETURN;
}

}  // namespace

std::array<INPUT_RECORD, 2> injectedEnterKeys() {
    std::array<INPUT_RECORD, 2> keys{};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        KEY_EVENT_RECORD& key = keys[i].Event.KeyEvent;
        keys[i].EventType = KEY_EVENT;
        key.bKeyDown = i == 0;
        // Only the key-up carries the mark; the key-down keeps an ordinary repeat count of 1, so
        // the console handles it as a normal Enter.
        key.wRepeatCount = i == 0 ? 1 : kInjectedMark;
        key.wVirtualKeyCode = VK_RETURN;
        key.wVirtualScanCode = kEnterScanCode;
        key.uChar.UnicodeChar = L'\r';
    }
    return keys;
}

bool takeInjectedEnter(WaitingKeys& keys) {
    const std::vector<INPUT_RECORD> waiting = keys.peek();
    // Only the first marked key-up found is handled; any later one stays waiting.
    for (DWORD mark = 0; mark < waiting.size(); ++mark) {
        if (isInjectedKeyUp(waiting[mark])) {
            // The two keys were written together: the key-down, if waiting,
            // is right before the mark.
            const bool downWaiting = mark > 0 && isEnterDown(waiting[mark - 1]);
            keys.take(mark + 1);
            // Example: waiting [a, b, Enter-down, marked up] gives mark 3, downWaiting true, takes
            // 4 and puts back a and b. Waiting [a, marked up] gives mark 1, downWaiting false,
            // takes 2 and puts back a.
            const DWORD typedFirst = downWaiting ? mark - 1 : mark;
            if (typedFirst > 0) {
                keys.putBack(waiting.data(), typedFirst);
            }
            return downWaiting;
        }
    }
    return false;
}

// Asks for the count first so the buffer fits, then trims to what the peek really returned.
std::vector<INPUT_RECORD> ConsoleKeys::peek() {
    DWORD waiting = 0;
    if (windowsCalls().GetNumberOfConsoleInputEvents(console_, &waiting) == 0 || waiting == 0) {
        return {};
    }
    std::vector<INPUT_RECORD> keys(waiting);
    DWORD peeked = 0;
    if (windowsCalls().PeekConsoleInputW(console_, keys.data(), waiting, &peeked) == 0) {
        return {};
    }
    keys.resize(peeked);
    return keys;
}

// The records read are thrown away. Whether the read succeeds is not checked.
void ConsoleKeys::take(DWORD count) {
    std::vector<INPUT_RECORD> keys(count);
    DWORD taken = 0;
    windowsCalls().ReadConsoleInputW(console_, keys.data(), count, &taken);
}

void ConsoleKeys::putBack(const INPUT_RECORD* keys, DWORD count) {
    DWORD written = 0;
    windowsCalls().WriteConsoleInputW(console_, keys, count, &written);
}

}  // namespace talorvex::host
