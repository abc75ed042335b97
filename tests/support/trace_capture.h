// Collects what the code under test traces, in a temporary file read back.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "dice/trace.h"
#include "tests/support/own_temp_file.h"

namespace talorvex::testing {

class TraceCapture {
public:
    TraceCapture() : stream_(testing::ownTempStream()), lines_(std::make_unique<TraceBuffer>(stream_)) {}
    ~TraceCapture() {
        lines_.reset();
        std::fclose(stream_);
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
        const long end = std::ftell(stream_);
        std::string text(static_cast<std::size_t>(end), '\0');
        std::rewind(stream_);
        const std::size_t read = std::fread(text.data(), 1, text.size(), stream_);
        text.resize(read);
        std::fseek(stream_, 0, SEEK_END);
        return text;
    }

private:
    std::FILE* stream_;
    std::unique_ptr<TraceBuffer> lines_;
};

}  // namespace talorvex::testing
