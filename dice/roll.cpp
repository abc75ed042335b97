#include "dice/roll.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace talorvex {

namespace {

// The widths of a colour open piece (18) and the close piece (12).
constexpr std::int32_t kEstimateForMarkedFace = 30;

// The estimate grows with the message as well as with the dice, so it is no
// bound on the reply; reserving more than the largest reply a command can
// produce would only waste memory.
constexpr std::size_t kLargestReservation = 64 * 1024;

void appendNumber(std::string& text, std::int64_t value) {
    char buff[24];
    const auto written = std::to_chars(buff, buff + sizeof buff, value);
    text.append(buff, written.ptr);
}

// ln(face + 1), the estimate's share for one face. The faces of common dice
// are looked up: the same doubles std::log gives, without its cost per die.
double logOfFacePlusOne(std::int32_t face) noexcept {
    constexpr std::int32_t kTabled = 100;
    static const auto kTable = [] {
        std::array<double, kTabled + 1> table{};
        for (std::int32_t f = 1; f <= kTabled; ++f) {
            table[static_cast<std::size_t>(f)] = std::log(static_cast<double>(f) + 1.0);
        }
        return table;
    }();
    if (face >= 1 && face <= kTabled) {
        return kTable[static_cast<std::size_t>(face)];
    }
    return std::log(static_cast<double>(face) + 1.0);
}

}  // namespace

std::int32_t estimateAfterFace(std::int32_t estimate, std::int32_t face, std::int32_t sides) noexcept {
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    const double grown = logOfFacePlusOne(face) + 2.0 + static_cast<double>(estimate);
    // A long message can take the estimate near the top; it stops there.
    std::int32_t next = grown >= static_cast<double>(kLargest) ? kLargest : static_cast<std::int32_t>(grown);
    if (face == 1 || face == sides) {
        next = next > kLargest - kEstimateForMarkedFace ? kLargest : next + kEstimateForMarkedFace;
    }
    return next;
}

RollResult startRoll(const DiceCommand& command) {
    RollResult result;
    result.signedModifier = command.isNegative ? -std::int64_t{command.Modifier} : command.Modifier;
    result.replySizeEstimate = command.replySizeEstimate;
    return result;
}

void addFace(RollResult& roll, std::int32_t face, std::int32_t sides) {
    roll.faces.push_back(face);
    roll.sum += face;
    roll.replySizeEstimate = estimateAfterFace(roll.replySizeEstimate, face, sides);
}

RollResult rollDice(const DiceCommand& command, DiceRandom& random, const Trace& trace) {
    RollResult result = startRoll(command);
    // The modifier's magnitude is at most 2147483647, so its signed value fits.
    trace.write("Dice: ", command.NumOfDice, " D ", command.DiceSides, " ", static_cast<std::int32_t>(result.signedModifier), "\n");

    result.faces.reserve(static_cast<std::size_t>(std::max(command.NumOfDice, 0)));
    for (std::int32_t die = 0; die < command.NumOfDice; ++die) {
        const std::int32_t face = random.uniformInt(1, command.DiceSides);
        addFace(result, face, command.DiceSides);
        trace.write(face, ", ", result.sum, "\n");
    }
    trace.write("ResultsSize: ", result.replySizeEstimate, "\n");
    return result;
}

std::string formatReply(const DiceCommand& command, const RollResult& result, const Trace& trace) {
    using namespace std::string_view_literals;
    std::string reply;
    reply.reserve(std::min(static_cast<std::size_t>(std::max(result.replySizeEstimate, 0)), kLargestReservation));

    reply += "[B]{"sv;
    appendNumber(reply, command.NumOfDice);
    reply += "D"sv;
    appendNumber(reply, command.DiceSides);
    reply += "}[/B] = ["sv;

    bool first = true;
    for (const std::int32_t face : result.faces) {
        if (!first) {
            reply += ", "sv;
        }
        first = false;
        // 1 is tested first, so a one-sided die shows red.
        if (face == 1) {
            reply += "[COLOR=#ff0000][B]"sv;
        } else if (face == command.DiceSides) {
            reply += "[COLOR=#00AA00][B]"sv;
        } else {
            appendNumber(reply, face);
            continue;
        }
        appendNumber(reply, face);
        reply += "[/B][/COLOR]"sv;
    }

    reply += "] = "sv;
    appendNumber(reply, result.sum);
    if (command.Modifier != 0) {
        reply += command.isNegative ? " - "sv : " + "sv;
        appendNumber(reply, command.Modifier);
        reply += " = "sv;
        appendNumber(reply, result.sum + result.signedModifier);
    }
    trace.write(">", std::string_view(reply), "<\n");
    return reply;
}

std::string formatRefusal(const ScanResult& scan) {
    using namespace std::string_view_literals;
    std::string reply;
    if (scan.refusal == Refusal::TooManyDice) {
        reply += "[B]{"sv;
        appendNumber(reply, scan.command.NumOfDice);
        reply += "D"sv;
        appendNumber(reply, scan.command.DiceSides);
        reply += "}[/B] = not rolled: at most "sv;
        appendNumber(reply, kMaxDiceCount);
        reply += " dice"sv;
    } else {
        reply += "[B]not rolled[/B]: numbers stop at "sv;
        appendNumber(reply, kLargestNumber);
    }
    return reply;
}

}  // namespace talorvex
