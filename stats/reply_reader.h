// Reads a dice reply back into its parts, for the statistics view and for
// checks of what the module sends. Strict: any text that is not exactly a
// reply as the module writes it gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace talorvex::stats {

enum class FaceMark { None, Red, Green };

struct ReadFace {
    std::int64_t value = 0;
    FaceMark mark = FaceMark::None;
};

struct ReadReply {
    std::int64_t count = 0;
    std::int64_t sides = 0;
    std::vector<ReadFace> faces;
    std::int64_t sum = 0;
    bool hasModifier = false;
    bool modifierNegative = false;
    std::int64_t modifier = 0;  // magnitude
    std::int64_t total = 0;     // the sum when there is no modifier part
};

std::optional<ReadReply> readReply(std::string_view text);

}  // namespace talorvex::stats
