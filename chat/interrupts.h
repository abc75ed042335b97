// Ctrl-C while the terminal host is busy (a statistics run): it stops the
// work and the session goes on. How Ctrl-C reaches the program is the
// system's business (a key read from the terminal, a signal, a console
// event); this is how the session asks.
#pragma once

#include <chrono>

namespace talorvex::chat {

class InterruptWatch {
public:
    InterruptWatch() = default;
    ~InterruptWatch() { disarm(); }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Work begins: a Ctrl-C from before is forgotten.
    void arm();
    // Looks for a Ctrl-C pressed since arm() (on a terminal that reads the
    // keys waiting there) and says whether one came. Cheap enough to call
    // between any two steps of the work: it looks at most every 20 ms.
    bool lookForCtrlC();
    // Work is over: the terminal is as it was.
    void disarm();

private:
    bool armed_ = false;
    bool fired_ = false;
    std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace talorvex::chat
