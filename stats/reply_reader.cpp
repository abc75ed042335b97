/*
 * Reads a dice reply left to right with a cursor that only moves forward. Each step either
 * consumes the exact markup piece or integer it expects, or fails, and any failure makes readReply
 * give nothing. A reply is a head with the count and sides, then a non-empty list of faces, then
 * the sum, then an optional signed modifier and total. Text left over at the end is a failure too.
 */
#include "stats/reply_reader.h"

#include <charconv>

#include "dice/reply_format.h"

namespace talorvex::stats {

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : rest_(text) {}

    bool take(std::string_view piece) {
        if (!rest_.starts_with(piece)) {
            return false;
        }
        rest_.remove_prefix(piece.size());
        return true;
    }

    // Parses a signed decimal integer at the front; no digits, or a value outside int64, fails and
    // leaves the cursor unmoved.
    bool number(std::int64_t& value) {
        const auto parsed = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        if (parsed.ec != std::errc() || parsed.ptr == rest_.data()) {
            return false;
        }
        rest_.remove_prefix(static_cast<std::size_t>(parsed.ptr - rest_.data()));
        return true;
    }

    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// A marked face is an open piece, the number and the shared close piece; an unmarked face is the
// bare number.
bool readFace(Cursor& cursor, ReadFace& face) {
    if (cursor.take(markup::kLowestFaceOpen)) {
        face.mark = FaceMark::Red;
    } else if (cursor.take(markup::kHighestFaceOpen)) {
        face.mark = FaceMark::Green;
    } else {
        face.mark = FaceMark::None;
        return cursor.number(face.value);
    }
    return cursor.number(face.value) && cursor.take(markup::kMarkedFaceClose);
}

}  // namespace

std::optional<ReadReply> readReply(std::string_view text) {
    Cursor cursor(text);
    ReadReply reply;
    if (!cursor.take(markup::kHeadOpen) || !cursor.number(reply.count) || !cursor.take(markup::kDiceLetter) ||
        !cursor.number(reply.sides) || !cursor.take(markup::kHeadCloseListOpen)) {
        return std::nullopt;
    }
    // At least one face is read, and the list goes on while a separator follows.
    do {
        ReadFace face;
        if (!readFace(cursor, face)) {
            return std::nullopt;
        }
        reply.faces.push_back(face);
    } while (cursor.take(markup::kSeparator));
    if (!cursor.take(markup::kListClose) || !cursor.number(reply.sum)) {
        return std::nullopt;
    }
    // Without a modifier part the total is the sum; otherwise the number after the equals piece
    // overwrites it.
    reply.total = reply.sum;
    if (!cursor.done()) {
        reply.hasModifier = true;
        if (cursor.take(markup::kMinus)) {
            reply.modifierNegative = true;
        } else if (!cursor.take(markup::kPlus)) {
            return std::nullopt;
        }
        if (!cursor.number(reply.modifier) || !cursor.take(markup::kEquals) || !cursor.number(reply.total)) {
            return std::nullopt;
        }
    }
    if (!cursor.done()) {
        return std::nullopt;
    }
    return reply;
}

}  // namespace talorvex::stats
