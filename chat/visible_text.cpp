#include "chat/visible_text.h"

#include <cstdio>

namespace talorvex::chat {

namespace {

bool isC1InUtf8(std::string_view text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xc2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
}

}  // namespace

std::string visibleText(std::string_view text, bool keepLineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '\n' && keepLineBreaks) {
            shown += '\n';
        } else if (byte < 0x20 || byte == 0x7f) {
            shown += '^';
            shown += static_cast<char>(byte ^ 0x40);
        } else if (isC1InUtf8(text, at)) {
            char code[16];
            std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned char>(text[at + 1]));
            shown += code;
            ++at;
        } else {
            shown += text[at];
        }
    }
    return shown;
}

bool isPlainText(std::string_view text) { return visibleText(text) == text; }

}  // namespace talorvex::chat
