// The module's trace shown on a terminal (--trace /dev/stderr, say). The
// trace repeats what others typed byte for byte; on a terminal its control
// characters are made visible like everything else others wrote, while a
// file keeps the exact bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "chat/shown_trace.h"
#include "host/stdout_redirect.h"

namespace talorvex::chat {

class VisibleTrace final : public ShownTrace {
public:
    // Standard output goes through a pipe to a thread that writes it, made
    // visible, to the terminal open at the descriptor (taken over). Null,
    // with the reason in error, when that cannot be set up.
    static std::unique_ptr<VisibleTrace> start(int terminal, const std::string& name, std::string& error);
    // Standard output is put back, and the rest of the trace shown.
    ~VisibleTrace();
    VisibleTrace(const VisibleTrace&) = delete;
    VisibleTrace& operator=(const VisibleTrace&) = delete;

    host::StdoutRedirect& redirect() { return *redirect_; }

    // Waits until the terminal shows what the module has traced so far, so
    // that a prompt drawn next is not buried under the trace; but no longer
    // than half a second: a terminal that does not take the trace
    // (scrolling held) must not hold the chat.
    void catchUp() override { catchUpWithin(std::chrono::milliseconds(500)); }
    void catchUpWithin(std::chrono::milliseconds patience);

private:
    VisibleTrace(std::unique_ptr<host::StdoutRedirect> redirect, int pipeOut, int terminal);
    // Runs until every writer of the pipe has closed it.
    void show(int pipeOut, int terminal);

    std::unique_ptr<host::StdoutRedirect> redirect_;
    // catchUpWithin() sends a NUL byte down the pipe behind the trace (the
    // module's text lines hold none) and waits until the thread has shown
    // everything before it.
    std::mutex mutex_;
    std::condition_variable reachedMark_;
    unsigned long marksSent_ = 0;     // by the chat's thread only
    unsigned long marksReached_ = 0;  // guarded by mutex_
    std::thread shower_;
};

}  // namespace talorvex::chat
