// Collects what the code under test traces, in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dice/trace.h"

namespace talorvex::testing {

class TraceCapture {
public:
    TraceCapture() : stream_(open_memstream(&buffer_, &size_)), lines_(std::make_unique<TraceBuffer>(stream_)) {}
    ~TraceCapture() {
        lines_.reset();
        std::fclose(stream_);
        std::free(buffer_);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    Trace trace() const { return Trace(*lines_); }

    // Everything traced so far.
    std::string text() {
        lines_->flush();
        return streamText();
    }

    // Only what has reached the stream; lines still buffered are left out.
    std::string streamText() {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
    std::unique_ptr<TraceBuffer> lines_;
};

}  // namespace talorvex::testing
