/*
 * Refuses dice commands through one table of rules, each pairing a check, its trace line and the
 * asker's answer. findRefusal tries the rules in table order and stops at the first that breaks.
 * refusalAnswer uses the refusal's enum value as an index into that table, and rulesInOrder checks
 * at compile time that every rule sits at that index.
 */
#include "dice/refusal.h"

#include <iterator>
#include <string_view>

#include "dice/decimal.h"
#include "dice/limits.h"
#include "dice/reply_format.h"
#include "dice/scanner.h"

namespace talorvex {

namespace {

using namespace std::string_view_literals;

void appendNumber(std::string& text, std::int64_t value) {
    // writeDecimal needs room for kLongestDecimal characters and writes no terminator; append
    // takes the range it wrote.
    char buff[kLongestDecimal];
    text.append(buff, writeDecimal(buff, value));
}

struct Rule {
    Refusal refusal;
    // numberTooLarge comes from the scan, because a number held at the top no longer shows the
    // digits the asker typed.
    bool (*breaks)(const DiceCommand& command, bool numberTooLarge);
    void (*traceWhy)(const DiceCommand& command, const Trace& trace);
    std::string (*answer)(const DiceCommand& command);
};

// In the order they are tried: a number held at the top says nothing true
// about the count, so it is named before the count is judged.
constexpr Rule kRules[] = {
    {
        Refusal::NumberTooLarge,
        [](const DiceCommand&, bool numberTooLarge) { return numberTooLarge; },
        [](const DiceCommand&, const Trace& trace) {
            trace.write("Refused: a number in the command is larger than ", kLargestNumber, "\n");
        },
        [](const DiceCommand&) {
            std::string answer("[B]not rolled[/B]: numbers stop at ");
            appendNumber(answer, kLargestNumber);
            return answer;
        },
    },
    {
        Refusal::TooManyDice,
        [](const DiceCommand& command, bool) { return command.NumOfDice > kMaxDiceCount; },
        [](const DiceCommand& command, const Trace& trace) {
            trace.write("Refused: ", command.NumOfDice, " dice asked for, at most ", kMaxDiceCount, " are rolled\n");
        },
        [](const DiceCommand& command) {
            std::string answer(markup::kHeadOpen);
            appendNumber(answer, command.NumOfDice);
            answer += markup::kDiceLetter;
            appendNumber(answer, command.DiceSides);
            // For (1001d6) this builds "[B]{1001D6}[/B] = not rolled: at most 1000 dice".
            answer += "}[/B] = not rolled: at most "sv;
            appendNumber(answer, kMaxDiceCount);
            answer += " dice"sv;
            return answer;
        },
    },
};

// Each rule sits at its refusal's place, so that the answer is looked up.
constexpr bool rulesInOrder() {
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
        // The enum's values follow its declaration order (0, 1), so a rule placed out of that
        // order fails the build instead of sending the wrong answer.
        if (kRules[i].refusal != static_cast<Refusal>(i)) {
            return false;
        }
    }
    return true;
}
static_assert(rulesInOrder());

}  // namespace

std::optional<Refusal> findRefusal(const DiceCommand& command, bool numberTooLarge, const Trace& trace) {
    for (const Rule& rule : kRules) {
        if (rule.breaks(command, numberTooLarge)) {
            rule.traceWhy(command, trace);
            return rule.refusal;
        }
    }
    return std::nullopt;
}

std::string refusalAnswer(Refusal refusal, const DiceCommand& command) {
    // The index is valid only for a Refusal from the enum, as findRefusal returns.
    return kRules[static_cast<std::size_t>(refusal)].answer(command);
}

}  // namespace talorvex
