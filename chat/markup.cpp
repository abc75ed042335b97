#include "chat/markup.h"

#include <charconv>
#include <vector>

#include "dice/reply_format.h"

namespace talorvex::chat {

namespace {

struct Colour {
    int red, green, blue;
    const char* basic = nullptr;  // the basic terminal colour that stands for it, if any
};

// The module's two face colours get the basic terminal colours, which every
// terminal shows; any other colour is asked for exactly.
const char* basicColourFor(std::string_view hex) {
    return hex == markup::kLowestColour ? "\x1b[31m" : hex == markup::kHighestColour ? "\x1b[32m" : nullptr;
}

bool parseColour(std::string_view hex, Colour& colour) {
    if (hex.size() != 7 || hex[0] != '#') {
        return false;
    }
    // Hex digits only: from_chars would take a sign too ("#f1f1-5").
    for (const char c : hex.substr(1)) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    // Two hex digits always parse whole.
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const char* first = hex.data() + 1 + 2 * i;
        std::from_chars(first, first + 2, channels[i], 16);
    }
    colour = {channels[0], channels[1], channels[2], basicColourFor(hex)};
    return true;
}

// Terminal state after a tag: reset, then bold and the innermost colour.
void appendStyle(std::string& out, int boldDepth, const std::vector<Colour>& colours) {
    out += "\x1b[0m";
    if (boldDepth > 0) {
        out += "\x1b[1m";
    }
    if (colours.empty()) {
        return;
    }
    const Colour& c = colours.back();
    if (c.basic != nullptr) {
        out += c.basic;
    } else {
        out +=
            "\x1b[38;2;" + std::to_string(c.red) + ";" + std::to_string(c.green) + ";" + std::to_string(c.blue) + "m";
    }
}

}  // namespace

std::string renderMarkup(std::string_view text) {
    std::string out;
    int boldDepth = 0;
    std::vector<Colour> colours;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t open = text.find('[', position);
        const std::size_t close = text.find(']', open);  // none after no "["
        if (close == std::string_view::npos) {
            out += text.substr(position);
            break;
        }
        out += text.substr(position, open - position);
        const std::string_view tag = text.substr(open + 1, close - open - 1);
        Colour colour{};
        if (tag == "B") {
            ++boldDepth;
        } else if (tag == "/B" && boldDepth > 0) {
            --boldDepth;
        } else if (tag.starts_with("COLOR=") && parseColour(tag.substr(6), colour)) {
            colours.push_back(colour);
        } else if (tag == "/COLOR" && !colours.empty()) {
            colours.pop_back();
        } else {
            // Not a tag we know: the "[" is text, and scanning goes on after it.
            out += '[';
            position = open + 1;
            continue;
        }
        appendStyle(out, boldDepth, colours);
        position = close + 1;
    }
    if (boldDepth > 0 || !colours.empty()) {
        out += "\x1b[0m";
    }
    return out;
}

}  // namespace talorvex::chat
