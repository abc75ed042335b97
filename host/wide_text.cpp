/*
 * Converts between UTF-16 and UTF-8 one character at a time. Each function decodes a code point
 * from its input and hands it to an append helper for the other encoding. Unpaired surrogates and
 * byte sequences that decodeUtf8At rejects both become U+FFFD, so neither direction fails.
 */
#include "host/wide_text.h"

#include "host/utf8.h"

namespace talorvex::host {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The 20 bits left after subtracting 0x10000 split into ten for the high surrogate and ten
        // for the low one.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());  // a byte or more for each unit
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // ++i consumes the low unit so the loop skips it; D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            // A low surrogate with no high one before it, or a high one not followed by a low one,
            // is no character.
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());  // a unit or fewer for each byte
    for (std::size_t at = 0; at < text.size();) {
        // A byte that begins no character is one replacement character.
        const Utf8Character character = decodeUtf8At(text, at);
        appendUtf16(out, character.length == 0 ? kReplacement : character.code);
        // Only the first byte of a rejected sequence is skipped, so decoding resumes at the very
        // next byte: E2 41 yields U+FFFD and then 'A'.
        at += character.length == 0 ? 1 : character.length;
    }
    return out;
}

}  // namespace talorvex::host
