// Ctrl-C while the terminal host is busy (a statistics run): it stops the
// work and the session goes on. When input is a terminal, Ctrl-C is read as
// a key while the work runs, so that no signal reaches the other programs of
// the terminal's job: `talorvex-chat | tee log` keeps its tee. Otherwise the
// interrupt signal raises a flag.
#pragma once

#include <chrono>
#include <csignal>

#if !defined(_WIN32)
#include <termios.h>
#endif

namespace talorvex::chat {

class InterruptWatch {
public:
    // flag: raised by the program's interrupt handler. keyboard: standard
    // input is a terminal.
    InterruptWatch(volatile std::sig_atomic_t& flag, bool keyboard) : flag_(flag), keyboard_(keyboard) {}
    ~InterruptWatch() { disarm(); }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

    // Work begins: a Ctrl-C from before is forgotten.
    void arm();
    // Whether Ctrl-C has been pressed since arm(). Cheap enough to ask
    // between any two steps of the work.
    bool fired();
    // Work is over: the terminal is as it was.
    void disarm();

private:
    volatile std::sig_atomic_t& flag_;
    bool keyboard_;
    bool armed_ = false;
    std::chrono::steady_clock::time_point nextLook_{};
#if !defined(_WIN32)
    termios saved_{};
#endif
};

}  // namespace talorvex::chat
