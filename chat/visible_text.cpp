#include "chat/visible_text.h"

#include <cstdint>
#include <cstdio>

namespace talorvex::chat {

namespace {

// The length of the character a byte begins: 1 to 4, or 0 for a byte that
// begins none (a continuation byte, or one UTF-8 never uses).
std::size_t lengthFromLead(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
}

struct Decoded {
    std::size_t length = 0;  // 0: not a valid character
    std::uint32_t code = 0;
};

// Sequences longer than needed, surrogates and values past U+10FFFF are not
// characters: terminals differ in what they make of them.
Decoded decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lengthFromLead(lead);
    if (length == 0 || text.size() - at < length) {
        return {};
    }
    // By length: the bits the lead byte carries, and the least value that
    // needs that many bytes.
    constexpr std::uint32_t kLeadBits[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    std::uint32_t code = lead & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) {
            return {};
        }
        code = code << 6 | (next & 0x3fu);
    }
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) {
        return {};
    }
    return {length, code};
}

// "<U+0085>" for a character, "<0x9B>" for a byte that is none.
void appendCode(std::string& shown, bool character, unsigned value) {
    char code[16];
    std::snprintf(code, sizeof code, character ? "<U+%04X>" : "<0x%02X>", value);
    shown += code;
}

}  // namespace

std::string visibleText(std::string_view text, bool keepLineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded character = decodeAt(text, at);
        if (character.length == 0) {
            appendCode(shown, false, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (character.code == '\n' && keepLineBreaks) {
            shown += '\n';
        } else if (character.code < 0x20 || character.code == 0x7f) {
            shown += '^';
            shown += static_cast<char>(character.code ^ 0x40);
        } else if (character.code >= 0x80 && character.code <= 0x9f) {
            appendCode(shown, true, character.code);
        } else {
            shown.append(text.substr(at, character.length));
        }
        at += character.length;
    }
    return shown;
}

bool isPlainText(std::string_view text) { return visibleText(text) == text; }

std::optional<std::size_t> characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) {
        const std::size_t length = decodeAt(text, at).length;
        if (length == 0) {
            return std::nullopt;
        }
        at += length;
    }
    return count;
}

namespace {

// How many bytes at the end of text could begin a UTF-8 character that is
// not complete yet.
std::size_t unfinishedTail(std::string_view text) {
    // A character is at most 4 bytes: only the last 3 can be waiting for more.
    for (std::size_t tail = 1; tail <= 3 && tail <= text.size(); ++tail) {
        const auto byte = static_cast<unsigned char>(text[text.size() - tail]);
        if ((byte & 0xc0) == 0x80) {
            continue;  // a continuation byte: look further back for its lead
        }
        return lengthFromLead(byte) > tail ? tail : 0;
    }
    return 0;
}

}  // namespace

std::string VisibleStream::take(std::string_view piece) {
    pending_.append(piece);
    const std::size_t whole = pending_.size() - unfinishedTail(pending_);
    std::string shown = visibleText(std::string_view(pending_).substr(0, whole), true);
    pending_.erase(0, whole);
    return shown;
}

std::string VisibleStream::finish() {
    std::string shown = visibleText(pending_, true);
    pending_.clear();
    return shown;
}

}  // namespace talorvex::chat
