// Ctrl-C while the terminal host is busy (a statistics run): it stops the
// work and the session goes on. How Ctrl-C reaches the program is the
// system's business (a key read from the terminal, a signal, a console
// event); this is how the session asks.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

namespace talorvex::chat {

class InterruptWatch {
public:
    // Asks the system whether Ctrl-C has come since the work began.
    InterruptWatch();
    // Asks stopRequested instead: a test's script of when Ctrl-C comes.
    explicit InterruptWatch(std::function<bool()> stopRequested) : stopRequested_(std::move(stopRequested)) {}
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
    std::function<bool()> stopRequested_;
    bool armed_ = false;
    bool fired_ = false;
    std::chrono::steady_clock::time_point nextLook_{};
};

}  // namespace talorvex::chat
