#include "chat/visible_trace.h"

#include <cerrno>
#include <cstring>

#include "chat/visible_text.h"
#include "host/platform.h"

namespace talorvex::chat {

namespace {

// Runs until every writer of the pipe has closed it.
void show(int pipeOut, int terminal) {
    VisibleStream stream;
    char piece[65536];
    for (;;) {
        const auto count = host::readDescriptor(pipeOut, piece, sizeof piece);
        if (count <= 0) {
            break;
        }
        host::writeAll(terminal, stream.take(std::string_view(piece, static_cast<std::size_t>(count))));
    }
    host::writeAll(terminal, stream.finish());
    host::closeDescriptor(pipeOut);
    host::closeDescriptor(terminal);
}

}  // namespace

std::unique_ptr<VisibleTrace> VisibleTrace::start(int terminal, const std::string& name, std::string& error) {
    int ends[2];
    if (!host::makePipe(ends)) {
        error = "cannot show the trace on " + name + ": " + std::strerror(errno);
        host::closeDescriptor(terminal);
        return nullptr;
    }
    auto redirect = host::StdoutRedirect::toDescriptor(ends[1], name, error);
    if (!redirect) {
        host::closeDescriptor(ends[0]);
        host::closeDescriptor(terminal);
        return nullptr;
    }
    return std::unique_ptr<VisibleTrace>(new VisibleTrace(std::move(redirect), ends[0], terminal));
}

VisibleTrace::VisibleTrace(std::unique_ptr<host::StdoutRedirect> redirect, int pipeOut, int terminal)
    : redirect_(std::move(redirect)), shower_(show, pipeOut, terminal) {}

VisibleTrace::~VisibleTrace() {
    // Standard output was the pipe's last writer: putting it back ends the
    // thread once it has shown the rest.
    redirect_->restore();
    shower_.join();
}

}  // namespace talorvex::chat
