// Where the module's diagnostic lines go (what they say is fixed:
// dice/fixed_texts.h says why). The module writes them to standard output;
// tests collect them in memory, and benchmarks send them nowhere to measure
// the rest of the work on its own.
//
// A line is written piece by piece, so that it reads like its text:
//   trace.write("Dice: ", NumOfDice, " D ", DiceSides, " ", modifier, "\n");
// Pieces are string literals and string_views, integers (in base 10, "-"
// when negative) and single bytes (TraceByte). They collect in a
// TraceBuffer and reach the stream in large pieces; the buffer is flushed
// before every call into the host and when the call from the host returns,
// so that a host printing to the same stream sees its lines and the
// module's in the order they were written.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "dice/decimal.h"

namespace talorvex {

// One byte written as it is, like printf's %c.
struct TraceByte {
    char value;
};

// Integers written as numbers; a char is a byte of text, never a number.
template <class Number>
concept TraceNumber = std::integral<Number> && !std::same_as<Number, char> && !std::same_as<Number, bool>;

class TraceBuffer {
public:
    // What is written in one piece; a line that does not fit flushes first.
    static constexpr std::size_t kCapacity = 8192;

    explicit TraceBuffer(std::FILE* out) noexcept : out_(out) {}
    ~TraceBuffer() { flush(); }
    TraceBuffer(const TraceBuffer&) = delete;
    TraceBuffer& operator=(const TraceBuffer&) = delete;

    // Writes the pieces one after another. A line is laid down in one go
    // when the buffer has room for the longest text its pieces can make.
    template <class... Pieces>
    void write(const Pieces&... pieces) noexcept {
        const std::size_t longest = (longestText(pieces) + ...);
        if (longest > kCapacity - used_) {
            flush();
            if (longest > kCapacity) {
                (writeAlone(pieces), ...);
                return;
            }
        }
        char* end = data_ + used_;
        ((end = put(end, pieces)), ...);
        used_ = static_cast<std::size_t>(end - data_);
    }

    // Hands what is buffered to the stream.
    void flush() noexcept {
        if (used_ != 0) {
            std::fwrite(data_, 1, used_, out_);
            used_ = 0;
        }
    }

private:
    template <std::size_t N>
    static constexpr std::size_t longestText(const char (&)[N]) noexcept {
        return N - 1;
    }
    static std::size_t longestText(std::string_view text) noexcept { return text.size(); }
    static constexpr std::size_t longestText(TraceByte) noexcept { return 1; }
    template <TraceNumber Number>
    static constexpr std::size_t longestText(Number) noexcept {
        return static_cast<std::size_t>(kLongestDecimal);
    }

    template <std::size_t N>
    static char* put(char* out, const char (&literal)[N]) noexcept {
        std::memcpy(out, literal, N - 1);
        return out + N - 1;
    }
    static char* put(char* out, std::string_view text) noexcept {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    static char* put(char* out, TraceByte byte) noexcept {
        *out = byte.value;
        return out + 1;
    }
    template <TraceNumber Number>
    static char* put(char* out, Number value) noexcept {
        return writeDecimal(out, value);
    }

    // A piece too long for the buffer: a long message or reply goes out in
    // one piece, anything else through the buffer.
    template <class Piece>
    void writeAlone(const Piece& piece) noexcept {
        if constexpr (std::is_convertible_v<const Piece&, std::string_view>) {
            const std::string_view text(piece);
            if (text.size() > kCapacity) {
                flush();
                std::fwrite(text.data(), 1, text.size(), out_);
                return;
            }
        }
        write(piece);
    }

    std::FILE* out_;
    std::size_t used_ = 0;
    char data_[kCapacity];
};

class Trace {
public:
    // A trace that goes nowhere: nothing is formatted.
    constexpr Trace() noexcept = default;
    explicit constexpr Trace(TraceBuffer& buffer) noexcept : buffer_(&buffer) {}

    template <class... Pieces>
    void write(const Pieces&... pieces) const noexcept {
        if (buffer_ != nullptr) {
            buffer_->write(pieces...);
        }
    }

    // Hands the buffered lines to the stream, as before a call into the host.
    void flush() const noexcept {
        if (buffer_ != nullptr) {
            buffer_->flush();
        }
    }

private:
    TraceBuffer* buffer_ = nullptr;
};

}  // namespace talorvex
