// A read reply as the module would have written it, for the tests of the
// roll statistics.
#pragma once

#include <cstdint>
#include <vector>

#include "stats/reply_reader.h"

namespace talorvex::stats {

// A reply as the module would write it for these faces of sides-sided dice
// and this modifier.
inline ReadReply replyOf(std::int64_t sides, const std::vector<std::int64_t>& faces, std::int64_t modifier = 0) {
    ReadReply reply;
    reply.count = static_cast<std::int64_t>(faces.size());
    reply.sides = sides;
    for (const std::int64_t face : faces) {
        reply.faces.push_back({face, FaceMark::None});
        reply.sum += face;
    }
    reply.hasModifier = modifier != 0;
    reply.modifierNegative = modifier < 0;
    reply.modifier = modifier < 0 ? -modifier : modifier;
    reply.total = reply.sum + modifier;
    return reply;
}

}  // namespace talorvex::stats
