#include "chat/visible_trace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "chat/visible_text.h"
#include "host/platform.h"

namespace talorvex::chat {

namespace {

constexpr char kMark = '\0';

}  // namespace

void VisibleTrace::show(int pipeOut, int terminal) {
    host::keepSignalsFromThisThread();
    VisibleStream stream;
    char piece[65536];
    for (;;) {
        const auto count = host::readDescriptor(pipeOut, piece, sizeof piece);
        if (count <= 0) {
            break;
        }
        std::string_view text(piece, static_cast<std::size_t>(count));
        for (std::size_t mark; (mark = text.find(kMark)) != std::string_view::npos; text.remove_prefix(mark + 1)) {
            host::writeAll(terminal, stream.take(text.substr(0, mark)));
            const std::lock_guard lock(mutex_);
            ++marksReached_;
            reachedMark_.notify_all();
        }
        host::writeAll(terminal, stream.take(text));
    }
    host::writeAll(terminal, stream.finish());
    host::closeDescriptor(pipeOut);
    host::closeDescriptor(terminal);
}

void VisibleTrace::catchUpWithin(std::chrono::milliseconds patience) {
    // Written unlocked: a full pipe waits for the thread, which takes the
    // lock to count the marks it reaches. A mark that could not be written
    // is not counted: the thread never reaches it, and every later wait
    // would be for one mark more than it can see.
    const unsigned long mark = marksSent_ + 1;
    if (!redirect_->writeThrough(std::string_view(&kMark, 1))) {
        return;
    }
    marksSent_ = mark;
    std::unique_lock lock(mutex_);
    reachedMark_.wait_for(lock, patience, [&] { return marksReached_ >= mark; });
}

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
    : redirect_(std::move(redirect)), shower_(&VisibleTrace::show, this, pipeOut, terminal) {}

VisibleTrace::~VisibleTrace() {
    // Standard output was the pipe's last writer: putting it back ends the
    // thread once it has shown the rest.
    redirect_->restore();
    shower_.join();
}

}  // namespace talorvex::chat
