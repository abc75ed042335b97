// Why a complete dice command is not rolled. Each rule keeps its check, the
// trace line that says why and the short answer the asker gets side by side
// in refusal.cpp; a new rule is one more entry there. The scanner asks at
// the ")" that completes a command, and the handler sends the answer the
// way a reply would have gone.
//   (99999999999d6)  a number past 2147483647 cannot be held exactly
//   (1001d6)         more dice than kMaxDiceCount are not drawn
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dice/trace.h"

namespace talorvex {

struct DiceCommand;

// In the order the rules are tried.
enum class Refusal {
    NumberTooLarge,  // the command holds nothing worth showing
    TooManyDice,     // the command holds its count and sides
};

// The first rule the complete command breaks, with its trace line written;
// nothing, and nothing written, when it may be rolled. numberTooLarge: the
// scan held a number at kLargestNumber.
std::optional<Refusal> findRefusal(const DiceCommand& command, bool numberTooLarge, const Trace& trace);

// The short answer, in the reply's own style: what was asked, where it can
// be shown, and the limit it broke.
//   [B]{1001D6}[/B] = not rolled: at most 1000 dice
//   [B]not rolled[/B]: numbers stop at 2147483647
std::string refusalAnswer(Refusal refusal, const DiceCommand& command);

}  // namespace talorvex
