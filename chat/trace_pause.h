// The module's trace left out for a while. A /stats run sends one command up
// to ten million times, and the module traces every character and every die
// of each: a few seconds of it would fill gigabytes of a trace file, with
// nothing in them that one roll's trace does not show. The trace says in
// one line what it leaves out.
#pragma once

#include <string>

namespace talorvex::chat {

class TracePause {
public:
    TracePause() = default;
    ~TracePause() { resume(); }
    TracePause(const TracePause&) = delete;
    TracePause& operator=(const TracePause&) = delete;

    // Writes the line to the trace, then sends what the module traces to
    // the null device. If that cannot be done, the trace goes on as before.
    void pause(const std::string& line);
    // The trace goes where it went before.
    void resume();

private:
    int saved_ = -1;  // where standard output went before the pause
};

}  // namespace talorvex::chat
