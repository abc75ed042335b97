// Reading UTF-8 one character at a time, strictly: sequences longer than
// needed, surrogates and values past U+10FFFF are no characters (terminals
// and systems differ in what they make of them). Shared by everything that
// reads text others wrote or converts it for the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talorvex::host {

// The length of the character a byte begins: 1 to 4, or 0 for a byte that
// begins none (a continuation byte, or one UTF-8 never uses).
constexpr std::size_t utf8LengthFromLead(unsigned char lead) {
    return lead < 0x80 ? 1 : (lead & 0xe0) == 0xc0 ? 2 : (lead & 0xf0) == 0xe0 ? 3 : (lead & 0xf8) == 0xf0 ? 4 : 0;
}

struct Utf8Character {
    std::size_t length = 0;  // 0: not a valid character
    std::uint32_t code = 0;
};

constexpr Utf8Character decodeUtf8At(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = utf8LengthFromLead(lead);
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

}  // namespace talorvex::host
