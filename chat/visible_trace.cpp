#include "chat/visible_trace.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "chat/visible_text.h"

#if defined(_WIN32)
#include <io.h>
#define TALORVEX_READ _read
#define TALORVEX_WRITE _write
#define TALORVEX_CLOSE _close
#else
#include <unistd.h>
#define TALORVEX_READ read
#define TALORVEX_WRITE write
#define TALORVEX_CLOSE close
#endif

namespace talorvex::chat {

namespace {

bool makePipe(int ends[2]) {
#if defined(_WIN32)
    return _pipe(ends, 65536, _O_BINARY) == 0;
#else
    return pipe(ends) == 0;
#endif
}

void writeAll(int to, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const auto wrote = TALORVEX_WRITE(to, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (wrote <= 0) {
            return;  // the terminal is gone; the trace has nowhere to go
        }
        done += static_cast<std::size_t>(wrote);
    }
}

// Runs until every writer of the pipe has closed it.
void show(int pipeOut, int terminal) {
    VisibleStream stream;
    char piece[65536];
    for (;;) {
        const auto count = TALORVEX_READ(pipeOut, piece, sizeof piece);
        if (count <= 0) {
            break;
        }
        writeAll(terminal, stream.take(std::string_view(piece, static_cast<std::size_t>(count))));
    }
    writeAll(terminal, stream.finish());
    TALORVEX_CLOSE(pipeOut);
    TALORVEX_CLOSE(terminal);
}

}  // namespace

std::unique_ptr<VisibleTrace> VisibleTrace::start(int terminal, const std::string& name, std::string& error) {
    int ends[2];
    if (!makePipe(ends)) {
        error = "cannot show the trace on " + name + ": " + std::strerror(errno);
        TALORVEX_CLOSE(terminal);
        return nullptr;
    }
    auto redirect = host::StdoutRedirect::toDescriptor(ends[1], name, error);
    if (!redirect) {
        TALORVEX_CLOSE(ends[0]);
        TALORVEX_CLOSE(terminal);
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
