#include "chat/interrupts.h"

#if !defined(_WIN32)
#include <poll.h>
#include <unistd.h>
#endif

namespace talorvex::chat {

namespace {

constexpr char kCtrlC = '\x03';
// Looking at the keyboard costs a system call; a person does not notice
// 20 ms.
constexpr auto kLookEvery = std::chrono::milliseconds(20);

}  // namespace

#if defined(_WIN32)

// The console delivers Ctrl-C to this process's handler alone.
void InterruptWatch::arm() {
    flag_ = 0;
    armed_ = true;
}

bool InterruptWatch::fired() { return flag_ != 0; }

void InterruptWatch::disarm() { armed_ = false; }

#else

void InterruptWatch::arm() {
    flag_ = 0;
    // Only the terminal's foreground job may change its mode: a job in the
    // background would be stopped for trying (and gets no keys anyway).
    const bool foreground = tcgetpgrp(STDIN_FILENO) == getpgrp();
    if (keyboard_ && foreground && !armed_ && tcgetattr(STDIN_FILENO, &saved_) == 0) {
        termios keys = saved_;
        // Keys arrive one by one, unechoed, and Ctrl-C is a key, not a signal.
        keys.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO);
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        armed_ = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    nextLook_ = std::chrono::steady_clock::now();
}

bool InterruptWatch::fired() {
    if (flag_ != 0) {
        return true;
    }
    if (!armed_) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook_) {
        return false;
    }
    nextLook_ = now + kLookEvery;
    pollfd keys{STDIN_FILENO, POLLIN, 0};
    while (poll(&keys, 1, 0) > 0 && (keys.revents & POLLIN) != 0) {
        char typed[64];
        const ssize_t count = read(STDIN_FILENO, typed, sizeof typed);
        if (count <= 0) {
            break;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (typed[i] == kCtrlC) {
                flag_ = 1;
            }
        }
    }
    return flag_ != 0;
}

void InterruptWatch::disarm() {
    if (armed_) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
        armed_ = false;
    }
}

#endif

}  // namespace talorvex::chat
