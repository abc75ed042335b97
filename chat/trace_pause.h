// The module's trace left out for a while. A /stats run sends one command up
// to ten million times, and the module traces every character and every die
// of each: a few seconds of it would fill gigabytes of a trace file, with
// nothing in them that one roll's trace does not show. The trace says in
// one line what it leaves out.
#pragma once

#include <string>

#include "host/stdout_redirect.h"

namespace talorvex::chat {

class TracePause {
public:
    // Pauses what the redirect carries: the module's trace.
    explicit TracePause(host::StdoutRedirect& trace) : trace_(trace) {}
    ~TracePause() { resume(); }
    TracePause(const TracePause&) = delete;
    TracePause& operator=(const TracePause&) = delete;

    // Writes the line to the trace, then leaves out what the module traces.
    // If that cannot be done, the trace goes on as before.
    void pause(const std::string& line);
    // The trace goes where it went before.
    void resume();

private:
    host::StdoutRedirect& trace_;
    bool paused_ = false;
};

}  // namespace talorvex::chat
