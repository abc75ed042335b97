// The module's trace shown on a terminal (--trace /dev/stderr, say). The
// trace repeats what others typed byte for byte; on a terminal its control
// characters are made visible like everything else others wrote, while a
// file keeps the exact bytes.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "host/stdout_redirect.h"

namespace talorvex::chat {

class VisibleTrace {
public:
    // Standard output goes through a pipe to a thread that writes it, made
    // visible, to the terminal open at the descriptor (taken over). Null,
    // with the reason in error, when that cannot be set up.
    static std::unique_ptr<VisibleTrace> start(int terminal, const std::string& name, std::string& error);
    // Standard output is put back, and the rest of the trace shown.
    ~VisibleTrace();
    VisibleTrace(const VisibleTrace&) = delete;
    VisibleTrace& operator=(const VisibleTrace&) = delete;

    const host::StdoutRedirect& redirect() const { return *redirect_; }

private:
    VisibleTrace(std::unique_ptr<host::StdoutRedirect> redirect, int pipeOut, int terminal);

    std::unique_ptr<host::StdoutRedirect> redirect_;
    std::thread shower_;
};

}  // namespace talorvex::chat
