// Finds a dice command such as "(3d6+4)" at the start of a chat message.
//
// The scanner is forgiving: it reads one character at a time after the
// opening "(", collects digits into the current number, and ignores
// everything it does not know.
//   - Digits go into the count until a "d" or "D", then into the sides until
//     a "+" or "-", then into the modifier. The count is never current again:
//     "(2d6d4)" has 64 sides and "(2d6+3+4)" a modifier of 34.
//   - One "-" anywhere makes the modifier negative: "(2d6-3+4)" is -34.
//   - Spaces, other letters, a second "(", punctuation and non-ASCII bytes
//     are skipped: "(2d6 + 3)" is 2d6+3.
//   - A ")" ends the command only once both the count and the sides are
//     non-zero; before that it is skipped too. "(d6)", "(0d6)", "(2d0)",
//     "(36)" and "(3d6" hold no command.
// A complete command may still be refused (dice/refusal.h holds the rules):
// a number that large is read on like any other (it counts as non-zero), so
// "(99999999999d6)" is refused at its ")", while "(edited) call +44 20 7946
// 0958" and "(99999999999" hold no command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dice/limits.h"
#include "dice/refusal.h"
#include "dice/trace.h"

namespace talorvex {

// NumOfDice, DiceSides and Modifier keep the names the module's trace and
// interface fix (dice/fixed_texts.h); the other fields are named in this
// code's own style.
struct DiceCommand {
    std::int32_t NumOfDice = 0;
    std::int32_t DiceSides = 0;
    std::int32_t Modifier = 0;  // the digits after the sign, without the sign
    bool isNegative = false;
    // The scan's share of the reply size estimate; the roll continues it,
    // for the trace's "ResultsSize: " line (dice/fixed_texts.h).
    std::int32_t replySizeEstimate = 0;
    // Index in the message of the ")" that ended the command.
    std::size_t endPosition = 0;
};

enum class ScanOutcome { NoCommand, Command, Refused };

struct ScanResult {
    ScanOutcome outcome = ScanOutcome::NoCommand;
    Refusal refusal{};  // why, for ScanOutcome::Refused
    // Meaningful for ScanOutcome::Command, and for the count and sides of
    // Refusal::TooManyDice.
    DiceCommand command;
};

// message must begin with "(".
ScanResult scanDiceCommand(const char* message, const Trace& trace) noexcept;

}  // namespace talorvex
