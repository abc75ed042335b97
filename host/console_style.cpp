#include "host/console_style.h"

#include <algorithm>
#include <charconv>

namespace talorvex::host {

namespace {

constexpr ConsoleAttributes kBlue = 0x1;
constexpr ConsoleAttributes kGreen = 0x2;
constexpr ConsoleAttributes kRed = 0x4;
constexpr ConsoleAttributes kIntensity = 0x8;
constexpr ConsoleAttributes kForeground = kBlue | kGreen | kRed | kIntensity;

// A terminal's eight colours count red, green and blue from the lowest bit;
// a console counts them the other way.
ConsoleAttributes basicColour(int index) {
    return static_cast<ConsoleAttributes>(((index & 1) != 0 ? kRed : 0) | ((index & 2) != 0 ? kGreen : 0) |
                                          ((index & 4) != 0 ? kBlue : 0));
}

// The console's sixteen colours for an exact one: a channel at half or more
// lights its colour, and any at three quarters or more makes it bright.
ConsoleAttributes nearestColour(int red, int green, int blue) {
    constexpr int kLit = 128;
    constexpr int kBright = 192;
    const auto colour = static_cast<ConsoleAttributes>((red >= kLit ? kRed : 0) | (green >= kLit ? kGreen : 0) |
                                                       (blue >= kLit ? kBlue : 0));
    return std::max({red, green, blue}) >= kBright ? colour | kIntensity : colour;
}

// The length of the SGR code at the start of text (ESC [, digits and
// semicolons, m), or 0 when text starts with anything else.
std::size_t sgrLength(std::string_view text) {
    if (!text.starts_with("\x1b[")) {
        return 0;
    }
    std::size_t end = 2;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) {
        ++end;
    }
    return end < text.size() && text[end] == 'm' ? end + 1 : 0;
}

}  // namespace

std::vector<ConsoleRun> ConsoleStyle::runs(std::string_view text) {
    std::vector<ConsoleRun> runs;
    const auto add = [&](std::string_view piece) {
        if (piece.empty()) {
            return;
        }
        if (const ConsoleAttributes attributes = current(); !runs.empty() && runs.back().attributes == attributes) {
            runs.back().text += piece;
        } else {
            runs.push_back({std::string(piece), attributes});
        }
    };
    std::size_t start = 0;  // of the text not yet in a run
    for (std::size_t at = 0; (at = text.find('\x1b', at)) != std::string_view::npos;) {
        const std::size_t length = sgrLength(text.substr(at));
        if (length == 0) {
            ++at;  // not an SGR code: it stays in the text
            continue;
        }
        add(text.substr(start, at - start));
        apply(text.substr(at + 2, length - 3));
        at += length;
        start = at;
    }
    add(text.substr(start));
    return runs;
}

ConsoleAttributes ConsoleStyle::current() const {
    ConsoleAttributes foreground = colour_.value_or(normal_ & kForeground);
    if (dim_) {
        // Dark grey: the host dims only its notices, which have no colour.
        foreground = kIntensity;
    }
    if (bold_) {
        // As the console itself shows bold: bright.
        foreground |= kIntensity;
    }
    return static_cast<ConsoleAttributes>((normal_ & ~kForeground) | foreground);
}

void ConsoleStyle::apply(std::string_view parameters) {
    std::vector<int> numbers;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(parameters.find(';', start), parameters.size());
        int number = 0;  // an empty one is 0
        if (std::from_chars(parameters.data() + start, parameters.data() + end, number).ec ==
            std::errc::result_out_of_range) {
            return;  // a number too large to read: none of the host's codes
        }
        numbers.push_back(number);
        if (end == parameters.size()) {
            break;
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int code = numbers[i];
        if (code == 0) {
            colour_.reset();
            bold_ = false;
            dim_ = false;
        } else if (code == 1) {
            bold_ = true;
        } else if (code == 2) {
            dim_ = true;
        } else if (code == 22) {
            bold_ = false;
            dim_ = false;
        } else if (code >= 30 && code <= 37) {
            colour_ = basicColour(code - 30);
        } else if (code == 39) {
            colour_.reset();
        } else if (code >= 90 && code <= 97) {
            colour_ = static_cast<ConsoleAttributes>(basicColour(code - 90) | kIntensity);
        } else if (code == 38) {
            if (i + 4 >= numbers.size() || numbers[i + 1] != 2) {
                break;  // not an exact colour, the host's only kind: how long it runs is unknown
            }
            colour_ = nearestColour(numbers[i + 2], numbers[i + 3], numbers[i + 4]);
            i += 4;
        }
        // Anything else (underline, a background) is none of the host's.
    }
}

}  // namespace talorvex::host
