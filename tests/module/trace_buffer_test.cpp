#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "dice/trace.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/trace_capture.h"

namespace talorvex {
namespace {

// The buffer filled to a few bytes short of its end, then a line that just
// fits or just does not: every byte reaches the stream in order, and none
// lands in the memory after the buffer.
TEST(TraceBufferTest, ALineAtTheBuffersEndStaysInsideIt) {
    struct Guarded {
        explicit Guarded(std::FILE* stream) : buffer(stream) {}
        TraceBuffer buffer;
        unsigned char after[64]{};
    };
    // The same four bytes as one literal, and as a literal and two bytes.
    const std::pair<const char*, void (*)(TraceBuffer&)> lines[] = {
        {"a literal", [](TraceBuffer& buffer) { buffer.write("abcd"); }},
        {"bytes", [](TraceBuffer& buffer) { buffer.write("ab", TraceByte{'c'}, TraceByte{'d'}); }},
    };
    for (std::size_t room = 0; room <= 8; ++room) {
        for (const auto& [name, writeLine] : lines) {
            std::FILE* stream = testing::ownTempStream();
            auto guarded = std::make_unique<Guarded>(stream);
            std::fill(std::begin(guarded->after), std::end(guarded->after), 0x55);
            const std::string fill(TraceBuffer::kCapacity - room, 'f');
            guarded->buffer.write(std::string_view(fill));
            writeLine(guarded->buffer);
            guarded->buffer.flush();
            EXPECT_EQ(std::count(std::begin(guarded->after), std::end(guarded->after), 0x55), 64)
                << name << " " << room;

            std::rewind(stream);
            std::string written(TraceBuffer::kCapacity + 16, '\0');
            written.resize(std::fread(written.data(), 1, written.size(), stream));
            EXPECT_EQ(written, fill + "abcd") << name << " " << room;
            std::fclose(stream);
        }
    }
}

// Lines collect in the buffer and reach the stream in pieces of 8 KiB: a
// line goes out with what was buffered before it only when the longest text
// its pieces could make (a literal's length, one byte, 20 characters for a
// number) does not fit in the room left, and a piece longer than the buffer
// goes out on its own, after what was buffered. The rows fill the buffer to
// the edge of each piece's room and check what the stream has been handed.
TEST(TraceBufferTest, HandsLinesToTheStreamOnlyWhenTheyDoNotFit) {
    constexpr std::size_t kPiece = 8192;
    const std::string full(kPiece, 'f');
    const std::string half(5000, 'h');
    const std::string_view fill(full);
    struct Case {
        const char* what;
        void (*write)(const Trace&, std::string_view fill, std::string_view half);
        std::size_t handed;   // bytes the stream has been handed
        std::size_t written;  // bytes in all once the buffer is flushed
    };
    const Case cases[] = {
        {"two short lines",
         [](const Trace& t, std::string_view, std::string_view) {
             t.write("ab\n");
             t.write("cd\n");
         },
         0, 6},
        {"a byte into the last byte's room",
         [](const Trace& t, std::string_view f, std::string_view) {
             t.write(f.substr(1));
             t.write(TraceByte{'x'});
         },
         0, kPiece},
        {"a one-character literal into the last byte's room",
         [](const Trace& t, std::string_view f, std::string_view) {
             t.write(f.substr(1));
             t.write("x");
         },
         0, kPiece},
        {"a number into the room of 20 characters",
         [](const Trace& t, std::string_view f, std::string_view) {
             t.write(f.substr(20));
             t.write(5);
         },
         0, kPiece - 19},
        {"a number into the room of 19 characters",
         [](const Trace& t, std::string_view f, std::string_view) {
             t.write(f.substr(19));
             t.write(5);
         },
         kPiece - 19, kPiece - 18},
        {"a line of exactly the buffer's size",
         [](const Trace& t, std::string_view f, std::string_view) { t.write(f); }, 0, kPiece},
        {"a byte after a full buffer",
         [](const Trace& t, std::string_view f, std::string_view) {
             t.write(f);
             t.write(TraceByte{'x'});
         },
         kPiece, kPiece + 1},
        {"a line of two pieces too long together, each fitting",
         [](const Trace& t, std::string_view, std::string_view h) { t.write(h, h); }, 5000, 10000},
        {"a piece of the buffer's size after a number in one line",
         [](const Trace& t, std::string_view f, std::string_view) { t.write(5, f); }, 1, kPiece + 1},
    };
    for (const Case& c : cases) {
        testing::TraceCapture capture;
        c.write(capture.trace(), fill, half);
        EXPECT_EQ(capture.streamText().size(), c.handed) << c.what;
        EXPECT_EQ(capture.text().size(), c.written) << c.what;
    }
}

}  // namespace
}  // namespace talorvex
