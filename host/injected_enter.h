// The Enter that the console's Ctrl-C handler types for the reader (Windows
// only). Consoles differ on Ctrl-C during a read (Windows' own ends the read
// at once with nothing read, wine's may keep the text and go on reading); an
// Enter makes every one of them hand the line over, and the reader drops it.
// Afterwards the reader finds the injected keys among those still waiting
// and takes them away, so that no later read sees them.
#pragma once

#include <windows.h>

#include <array>
#include <optional>

namespace talorvex::host {

// The key-down and key-up of an Enter as a keyboard types it; the key-up
// carries a mark by which the reader knows it.
std::array<INPUT_RECORD, 2> injectedEnterKeys();

// Where the injected Enter lies among the keys waiting in the console,
// oldest first.
struct InjectedEnter {
    DWORD through;     // the keys to take out, up to the mark's key-up
    DWORD typedFirst;  // of those, the first ones the person typed: they go back
    // Its key-down was still waiting: the read was ended by the person's own
    // Enter, and the line stands. Otherwise the read took it: it ended a line
    // that Ctrl-C cut.
    bool downWaiting;
};
std::optional<InjectedEnter> findInjectedEnter(const INPUT_RECORD* keys, DWORD count);

}  // namespace talorvex::host
