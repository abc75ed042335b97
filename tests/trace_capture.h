// Collects what the code under test traces, in a temporary file read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dice/trace.h"

namespace talorvex::testing {

class TraceCapture {
public:
    TraceCapture() : stream_(std::tmpfile()), lines_(std::make_unique<TraceBuffer>(stream_)) {}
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

// The distinctive lines of a trace, in the order given: the whole trace of a
// message is pinned once (MessageHandlerTest.TracesAMessageWhole); other
// tests name only what sets their case apart.
inline ::testing::AssertionResult holdsInOrder(const std::string& text, const std::vector<std::string>& pieces) {
    std::size_t from = 0;
    for (const std::string& piece : pieces) {
        const std::size_t at = text.find(piece, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure() << "missing, or out of order: \"" << piece << "\" in:\n" << text;
        }
        from = at + piece.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace talorvex::testing
