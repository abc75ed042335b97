#include "host/console_interrupts.h"

#include <thread>

namespace talorvex::host {

bool ConsoleInterrupts::onEvent(ConsoleEvent event) {
    if (event != ConsoleEvent::Interrupt) {
        return false;  // closing, logging off: the system's way
    }
    if (state_.load() == State::Working) {
        stopRequested_ = true;
        return true;
    }
    State reading = State::Reading;
    if (state_.compare_exchange_strong(reading, State::Interrupting)) {
        injectEnter_();
        state_.store(State::Interrupted);
        return true;  // the key is the reader's
    }
    return keyboard_;
}

bool ConsoleInterrupts::endRead() {
    State reading = State::Reading;
    if (state_.compare_exchange_strong(reading, State::Idle)) {
        return false;
    }
    // Ctrl-C came during the read; the handler is done in a moment.
    while (state_.load() == State::Interrupting) {
        std::this_thread::yield();
    }
    state_.store(State::Idle);
    return true;
}

void ConsoleInterrupts::beginWork() {
    stopRequested_ = false;
    state_.store(State::Working);
}

}  // namespace talorvex::host
