#include "chat/trace_pause.h"

#include <cstdio>
#include <utility>

#include "host/platform.h"

namespace talorvex::chat {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

void TracePause::pause(const std::string& line) {
    if (saved_ >= 0) {
        return;  // paused already
    }
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    const int nowhere = host::openForWriting(host::kNullDevice);
    if (nowhere < 0) {
        return;  // the trace goes on as before
    }
    saved_ = host::duplicateDescriptor(kStandardOutput);
    if (saved_ >= 0 && !host::duplicateOnto(nowhere, kStandardOutput)) {
        host::closeDescriptor(std::exchange(saved_, -1));
    }
    host::closeDescriptor(nowhere);
}

void TracePause::resume() {
    if (saved_ < 0) {
        return;  // not paused
    }
    // What the module wrote during the pause goes where the pause sent it.
    std::fflush(stdout);
    host::duplicateOnto(saved_, kStandardOutput);
    host::closeDescriptor(saved_);
    saved_ = -1;
}

}  // namespace talorvex::chat
