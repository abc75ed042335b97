#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "dice/trace.h"
#include "tests/support/own_temp_file.h"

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

}  // namespace
}  // namespace talorvex
