#include "stats/reply_reader.h"

#include <charconv>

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

bool readFace(Cursor& cursor, ReadFace& face) {
    if (cursor.take("[COLOR=#ff0000][B]")) {
        face.mark = FaceMark::Red;
    } else if (cursor.take("[COLOR=#00AA00][B]")) {
        face.mark = FaceMark::Green;
    } else {
        face.mark = FaceMark::None;
        return cursor.number(face.value);
    }
    return cursor.number(face.value) && cursor.take("[/B][/COLOR]");
}

}  // namespace

std::optional<ReadReply> readReply(std::string_view text) {
    Cursor cursor(text);
    ReadReply reply;
    if (!cursor.take("[B]{") || !cursor.number(reply.count) || !cursor.take("D") || !cursor.number(reply.sides) ||
        !cursor.take("}[/B] = [")) {
        return std::nullopt;
    }
    do {
        ReadFace face;
        if (!readFace(cursor, face)) {
            return std::nullopt;
        }
        reply.faces.push_back(face);
    } while (cursor.take(", "));
    if (!cursor.take("] = ") || !cursor.number(reply.sum)) {
        return std::nullopt;
    }
    reply.total = reply.sum;
    if (!cursor.done()) {
        reply.hasModifier = true;
        if (cursor.take(" - ")) {
            reply.modifierNegative = true;
        } else if (!cursor.take(" + ")) {
            return std::nullopt;
        }
        if (!cursor.number(reply.modifier) || !cursor.take(" = ") || !cursor.number(reply.total)) {
            return std::nullopt;
        }
    }
    if (!cursor.done()) {
        return std::nullopt;
    }
    return reply;
}

}  // namespace talorvex::stats
