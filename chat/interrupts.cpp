#include "chat/interrupts.h"

#include "host/platform.h"

namespace talorvex::chat {

namespace {

// Looking at the keyboard costs a system call; a person does not notice
// 20 ms.
constexpr auto kLookEvery = std::chrono::milliseconds(20);

}  // namespace

InterruptWatch::InterruptWatch() : InterruptWatch(host::stopRequested) {}

void InterruptWatch::arm() {
    // Armed again (the report after a stop): the work before ends first.
    disarm();
    host::beginStoppableWork();
    armed_ = true;
    fired_ = false;
    nextLook_ = host::monotonicNow();
}

bool InterruptWatch::lookForCtrlC() {
    if (armed_ && !fired_) {
        if (const auto now = host::monotonicNow(); now >= nextLook_) {
            nextLook_ = now + kLookEvery;
            fired_ = stopRequested_();
        }
    }
    return fired_;
}

void InterruptWatch::disarm() {
    if (armed_) {
        host::endStoppableWork();
        armed_ = false;
    }
}

}  // namespace talorvex::chat
