#include "chat/trace_pause.h"

#include <cstdio>

namespace talorvex::chat {

void TracePause::pause(const std::string& line) {
    if (paused_) {
        return;  // the line is said once
    }
    std::fputs(line.c_str(), stdout);
    paused_ = trace_.pause();
}

void TracePause::resume() {
    trace_.resume();
    paused_ = false;
}

}  // namespace talorvex::chat
