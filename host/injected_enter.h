// The Enter that the console's Ctrl-C handler types for the reader (Windows
// only). Consoles differ on Ctrl-C during a read (Windows' own ends the read
// at once with nothing read, wine's may keep the text and go on reading); an
// Enter makes every one of them hand the line over, and the reader drops it.
// Afterwards the reader finds the injected keys among those still waiting
// and takes them away, so that no later read sees them.
#pragma once

#include <windows.h>

#include <array>
#include <vector>

namespace talorvex::host {

// The key-down and key-up of an Enter as a keyboard types it; the key-up
// carries a mark by which the reader knows it.
std::array<INPUT_RECORD, 2> injectedEnterKeys();

// The keys waiting in the console, as the reader reaches them.
class WaitingKeys {
public:
    virtual ~WaitingKeys() = default;
    // All of them, oldest first; none when they cannot be looked at.
    virtual std::vector<INPUT_RECORD> peek() = 0;
    // Removes the oldest count of them.
    virtual void take(DWORD count) = 0;
    // Adds keys after those waiting, as typed keys are added.
    virtual void putBack(const INPUT_RECORD* keys, DWORD count) = 0;
};

// The keys waiting in a console's input.
class ConsoleKeys final : public WaitingKeys {
public:
    explicit ConsoleKeys(HANDLE console) : console_(console) {}
    std::vector<INPUT_RECORD> peek() override;
    void take(DWORD count) override;
    void putBack(const INPUT_RECORD* keys, DWORD count) override;

private:
    HANDLE console_;
};

// Takes the injected Enter out of the keys waiting, so that no later read
// sees it, and puts back the keys typed after the Ctrl-C but before the
// injection. True when its key-down was still waiting: the read was ended
// by the person's own Enter, and the line stands. False when the read took
// it: it ended a line that Ctrl-C cut.
bool takeInjectedEnter(WaitingKeys& keys);

}  // namespace talorvex::host
