#include "chat/interrupts.h"

#include "host/platform.h"

namespace talorvex::chat {

namespace {

// Looking at the keyboard costs a system call; a person does not notice
// 20 ms.
constexpr auto kLookEvery = std::chrono::milliseconds(20);

}  // namespace

void InterruptWatch::arm() {
    if (armed_) {
        host::endStoppableWork();
    }
    host::beginStoppableWork();
    armed_ = true;
    fired_ = false;
    nextLook_ = std::chrono::steady_clock::now();
}

bool InterruptWatch::lookForCtrlC() {
    if (fired_ || !armed_) {
        return fired_;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook_) {
        return false;
    }
    nextLook_ = now + kLookEvery;
    fired_ = host::stopRequested();
    return fired_;
}

void InterruptWatch::disarm() {
    if (armed_) {
        host::endStoppableWork();
        armed_ = false;
    }
}

}  // namespace talorvex::chat
