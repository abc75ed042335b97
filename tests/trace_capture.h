// Collects what the code under test traces, in memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dice/trace.h"

namespace talorvex::testing {

class TraceCapture {
public:
    TraceCapture() : stream_(open_memstream(&buffer_, &size_)) {}
    ~TraceCapture() {
        std::fclose(stream_);
        std::free(buffer_);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    Trace trace() const { return Trace(stream_); }

    std::string text() {
        std::fflush(stream_);
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

}  // namespace talorvex::testing
