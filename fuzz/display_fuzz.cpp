// What the terminal host shows of others' text: names, messages, replies,
// log lines and the module's trace on a terminal, coloured and raw. The
// first byte chooses colour and how the trace is cut into pieces; the rest
// is split at the first two zero bytes into a name, a text and a trace.
// Whatever the bytes, nothing may reach the screen but printable UTF-8,
// line breaks, and (coloured only) the host's own colour sequences.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "chat/display.h"
#include "chat/visible_text.h"

namespace {

using namespace talorvex::chat;

[[noreturn]] void fail(const char* what, std::string_view shown) {
    std::fprintf(stderr, "invariant broken: %s\n  in: %.*s\n", what, static_cast<int>(shown.size()), shown.data());
    std::abort();
}

// ESC [ digits and semicolons m: the only sequence the host writes.
std::size_t colourSequenceAt(std::string_view shown, std::size_t at) {
    if (at + 1 >= shown.size() || shown[at + 1] != '[') {
        return 0;
    }
    for (std::size_t end = at + 2; end < shown.size(); ++end) {
        if (shown[end] == 'm') {
            return end - at + 1;
        }
        if ((shown[end] < '0' || shown[end] > '9') && shown[end] != ';') {
            return 0;
        }
    }
    return 0;
}

void check(std::string_view shown, bool colour, bool lineBreaksInside) {
    if (!characterCount(shown)) {
        fail("the screen gets bytes that are not UTF-8", shown);
    }
    for (std::size_t at = 0; at < shown.size(); ++at) {
        const auto byte = static_cast<unsigned char>(shown[at]);
        if (byte == 0x1b) {
            const std::size_t length = colour ? colourSequenceAt(shown, at) : 0;
            if (length == 0) {
                fail("an escape that is not the host's own colour", shown);
            }
            at += length - 1;
        } else if (byte == '\n') {
            if (!lineBreaksInside && at + 1 != shown.size()) {
                fail("a line break inside a line", shown);
            }
        } else if (byte < 0x20 || byte == 0x7f) {
            fail("a control character", shown);
        } else if (byte == 0xc2 && at + 1 < shown.size() && static_cast<unsigned char>(shown[at + 1]) <= 0x9f) {
            fail("a C1 control", shown);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool colour = (data[0] & 1) != 0;
    const std::size_t piece = 1 + (data[0] >> 1);
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto next = [&] {
        const std::size_t end = rest.find('\0');
        const std::string_view part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return part;
    };
    const std::string_view name = next();
    const std::string_view text = next();
    const std::string_view trace = rest;

    check(chatLine("channel", name, text, "", colour), colour, false);
    check(chatLine("private", "you -> " + std::string(name), text, name, colour), colour, false);
    check(noticeLine(text, colour), colour, false);
    check(logLine(text, 1, name, 7, colour), colour, false);

    VisibleStream stream;
    std::string shown;
    for (std::size_t at = 0; at < trace.size(); at += piece) {
        shown += stream.take(trace.substr(at, piece));
    }
    shown += stream.finish();
    check(shown, false, true);
    // In pieces or whole, the same text is shown.
    if (shown != visibleText(trace, true)) {
        fail("a trace shown in pieces differs from the whole", shown);
    }
    return 0;
}
