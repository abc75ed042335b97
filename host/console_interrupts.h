// How a Ctrl-C meets what the terminal host is doing, on a console whose
// handler runs on a thread of its own (Windows). Kept apart from the
// console's calls, so that every build's tests can drive it.
//
// The reader and the handler race: the person may press Enter and Ctrl-C at
// once. Each side changes the state by compare-exchange only, so exactly one
// of them decides what a Ctrl-C during a read means.
#pragma once

#include <atomic>
#include <functional>
#include <utility>

namespace talorvex::host {

enum class ConsoleEvent {
    Interrupt,  // Ctrl-C or Ctrl-Break
    Close,      // the console closing, the user logging off, the system shutting down
};

class ConsoleInterrupts {
public:
    // injectEnter ends the line being typed as Enter would; it is called on
    // the handler's thread when a Ctrl-C cuts a read.
    explicit ConsoleInterrupts(std::function<void()> injectEnter) : injectEnter_(std::move(injectEnter)) {}

    // With input that is not a person's, Ctrl-C ends the program as usual.
    void setKeyboard(bool keyboard) { keyboard_ = keyboard; }

    // The handler's answer: true when the event is handled here, false when
    // the system's own way (ending the program) follows.
    bool onEvent(ConsoleEvent event);

    // Around a read of a line. endRead is true when a Ctrl-C came during the
    // read; by then the handler is done with it (its Enter is in the input).
    void beginRead() { state_.store(State::Reading); }
    bool endRead();

    // Around work that Ctrl-C stops (the statistics run).
    void beginWork();
    bool stopRequested() const { return stopRequested_; }
    void endWork() { state_.store(State::Idle); }

private:
    enum class State { Idle, Reading, Interrupting, Interrupted, Working };
    static_assert(std::atomic<State>::is_always_lock_free, "the console's handler thread changes it");

    std::function<void()> injectEnter_;
    std::atomic<State> state_{State::Idle};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> keyboard_{false};
};

}  // namespace talorvex::host
