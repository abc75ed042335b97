// Rolling a scanned command and writing the reply that lists every die:
//   [B]{3D6}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR], 4, [COLOR=#00AA00][B]6[/B][/COLOR]] = 11 + 4 = 15
// The lowest possible face is red, the highest green, and the modifier part
// appears only when the modifier is not 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dice/scanner.h"
#include "dice/trace.h"
#include "random/dice_random.h"

namespace talorvex {

struct RollResult {
    std::vector<std::int32_t> faces;  // in the order drawn
    // 64 bits: a thousand dice of 2147483647 sides add up far beyond 32.
    std::int64_t sum = 0;
    std::int64_t signedModifier = 0;
    std::int32_t replySizeEstimate = 0;
};

// A roll of the command before any die is cast: the signed modifier and the
// scan's share of the estimate.
RollResult startRoll(const DiceCommand& command);
// One more face: listed, added to the sum, and counted in the estimate.
void addFace(RollResult& roll, std::int32_t face, std::int32_t sides);

// Draws one face per die and traces each with the running sum.
RollResult rollDice(const DiceCommand& command, DiceRandom& random, const Trace& trace);

// The reply text; it is sized to its text, whatever the estimate says.
std::string formatReply(const DiceCommand& command, const RollResult& result, const Trace& trace);

}  // namespace talorvex
