/*
 * Makes other people's text safe to print on a terminal, and checks names for characters that hide
 * or reorder what is shown. Every scan walks the text with decodeUtf8At, which gives length 0 for
 * a byte that does not begin valid UTF-8. visibleText copies printable characters as they are and
 * rewrites the rest. isPlainText, hasVisibleCharacter, blankStartLength, holdsDirectionControls
 * and characterCount only read the text. VisibleStream keeps the bytes of a character that is not
 * complete in pending_ between calls to take, and finish shows whatever is still held.
 */
#include "chat/visible_text.h"

#include <cstdint>
#include <cstdio>

#include "host/utf8.h"

namespace talorvex::chat {

namespace {

using host::decodeUtf8At;
using host::utf8LengthFromLead;

// "<U+0085>" for a character, "<0x9B>" for a byte that is none.
void appendCode(std::string& shown, bool character, unsigned value) {
    char code[16];
    // The buffer is large enough: the longest result, "<U+0080>", is 8 characters plus the
    // terminator.
    std::snprintf(code, sizeof code, character ? "<U+%04X>" : "<0x%02X>", value);
    shown += code;
}

}  // namespace

std::string visibleText(std::string_view text, bool keepLineBreaks) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const host::Utf8Character character = decodeUtf8At(text, at);
        if (character.length == 0) {
            // The byte is shown by its value and the scan moves on by one byte, so the next valid
            // character is found again.
            appendCode(shown, false, static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        // When keepLineBreaks is false, "\n" takes the caret branch and becomes "^J".
        if (character.code == '\n' && keepLineBreaks) {
            shown += '\n';
        } else if (character.code < 0x20 || character.code == 0x7f) {
            shown += '^';
            // Flipping bit 0x40 turns the control into its caret letter: ESC 0x1b gives '['
            // (0x5b), so it shows as "^["; DEL 0x7f gives '?', so it shows as "^?".
            shown += static_cast<char>(character.code ^ 0x40);
        } else if (character.code >= 0x80 && character.code <= 0x9f) {
            appendCode(shown, true, character.code);
        } else {
            // The character's own bytes are copied, not re-encoded.
            shown.append(text.substr(at, character.length));
        }
        at += character.length;
    }
    return shown;
}

// visibleText only copies or replaces, so equal output means nothing was replaced; a "\n" is not
// plain, because line breaks are not kept here.
bool isPlainText(std::string_view text) { return visibleText(text) == text; }

namespace {

bool isDirectionControl(std::uint32_t code) {
    return code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

// Characters a terminal draws as blank or as nothing at all: spaces of every
// width, joiners, fillers, variation selectors and other invisible marks.
bool drawsNothing(std::uint32_t code) {
    struct Range {
        std::uint32_t first, last;
    };
    // Both ends of each range are included; the table is searched in a straight line.
    static constexpr Range kBlank[] = {
        {0x0000, 0x0020}, {0x007f, 0x00a0},   {0x00ad, 0x00ad},   {0x034f, 0x034f}, {0x061c, 0x061c}, {0x115f, 0x1160},
        {0x1680, 0x1680}, {0x17b4, 0x17b5},   {0x180b, 0x180f},   {0x2000, 0x200f}, {0x2028, 0x202f}, {0x205f, 0x206f},
        {0x2800, 0x2800}, {0x3000, 0x3000},   {0x3164, 0x3164},   {0xfe00, 0xfe0f}, {0xfeff, 0xfeff}, {0xffa0, 0xffa0},
        {0xfff0, 0xfff8}, {0x1d173, 0x1d17a}, {0xe0000, 0xe0fff},
    };
    for (const Range& range : kBlank) {
        if (code >= range.first && code <= range.last) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool hasVisibleCharacter(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const host::Utf8Character character = decodeUtf8At(text, at);
        // An invalid byte counts as visible because visibleText shows it as "<0x..>".
        if (character.length == 0) {
            return true;  // shown by its value
        }
        if (!drawsNothing(character.code)) {
            return true;
        }
        at += character.length;
    }
    return false;
}

std::size_t blankStartLength(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const host::Utf8Character character = decodeUtf8At(text, at);
        // "\xEF\xBB\xBFhi" gives 3: the byte order mark is three bytes. An invalid byte ends the
        // count.
        if (character.length == 0 || !drawsNothing(character.code)) {
            break;
        }
        at += character.length;
    }
    return at;
}

bool holdsDirectionControls(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const host::Utf8Character character = decodeUtf8At(text, at);
        if (character.length != 0 && isDirectionControl(character.code)) {
            return true;
        }
        // An invalid byte is stepped over one at a time, so a direction control after it is still
        // found.
        at += character.length == 0 ? 1 : character.length;
    }
    return false;
}

std::optional<std::size_t> characterCount(std::string_view text) {
    std::size_t count = 0;
    // count grows once for each character, not each byte: "é!" is 3 bytes and gives 2.
    for (std::size_t at = 0; at < text.size(); ++count) {
        const std::size_t length = decodeUtf8At(text, at).length;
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
        // If the text ends E2 82, the lead E2 at tail 2 asks for 3 bytes, so 2 are held back; if
        // it ends E2 82 AC, 3 is not greater than 3, so nothing is held.
        return utf8LengthFromLead(byte) > tail ? tail : 0;
    }
    return 0;
}

}  // namespace

std::string VisibleStream::take(std::string_view piece) {
    pending_.append(piece);
    // Only whole characters are converted; the held bytes are put in front of the next piece.
    const std::size_t whole = pending_.size() - unfinishedTail(pending_);
    std::string shown = visibleText(std::string_view(pending_).substr(0, whole), true);
    pending_.erase(0, whole);
    return shown;
}

std::string VisibleStream::finish() {
    // Bytes held at the end can never be completed, so visibleText shows each one as "<0x..>".
    std::string shown = visibleText(pending_, true);
    pending_.clear();
    return shown;
}

}  // namespace talorvex::chat
