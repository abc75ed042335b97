// Standard output sent to a file for a while. The module writes its trace to
// the process's standard output; a host that wants the terminal for itself
// (the terminal host), a test that reads the trace back and a benchmark that
// throws it away all divert it here.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace talorvex::host {

// How standard output is buffered, for the file or terminal open at
// destination that it will be sent to: a terminal a line at a time, anything
// else a large buffer at a time. The C library allows this only before
// anything is written to standard output, so a program decides it once, at
// start-up; a redirect keeps the buffering as it finds it.
void bufferStandardOutputFor(int destination);

class StdoutRedirect {
public:
    // Standard output goes to the file at path, created or emptied, until
    // the redirect is restored or destroyed. Null, with the system's reason
    // in error, when the file cannot be opened.
    static std::unique_ptr<StdoutRedirect> toFile(const std::string& path, std::string& error);
    // The same for a file already open; the redirect takes the descriptor
    // over (it is closed on every path).
    static std::unique_ptr<StdoutRedirect> toDescriptor(int target, const std::string& name, std::string& error);
    ~StdoutRedirect() { restore(); }
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

    // A new stream on the standard output as it was before the redirect,
    // line-buffered; the caller closes it.
    std::FILE* openOriginal() const;

    // Puts standard output back; what was written so far is flushed first.
    void restore();

private:
    explicit StdoutRedirect(int saved) : saved_(saved) {}

    int saved_;  // the original standard output; -1 once restored
};

}  // namespace talorvex::host
