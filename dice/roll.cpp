#include "dice/roll.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "dice/decimal.h"
#include "dice/reply_format.h"

namespace talorvex {

namespace {

// The widths of a colour open piece (18) and the close piece (12).
constexpr std::int32_t kEstimateForMarkedFace = 30;
static_assert(markup::kLowestFaceOpen.size() + markup::kMarkedFaceClose.size() == kEstimateForMarkedFace);

// The length of a face written in base 10; faces are never below 1 in a
// roll, but the sign is counted all the same.
std::size_t digitsOf(std::int32_t face) noexcept {
    std::size_t digits = face < 0 ? 2 : 1;
    for (std::uint32_t rest = face < 0 ? 0u - static_cast<std::uint32_t>(face) : static_cast<std::uint32_t>(face);
         rest >= 10; rest /= 10) {
        ++digits;
    }
    return digits;
}

// Writes the piece at out and returns the end of what it wrote.
char* put(char* out, std::string_view piece) noexcept { return std::copy(piece.begin(), piece.end(), out); }

// ln(face + 1), the estimate's share for one face. The faces of common dice
// are looked up: the same doubles std::log gives, without its cost per die.
constexpr std::int32_t kTabledFaces = 100;
const std::array<double, kTabledFaces + 1> kLogOfFacePlusOne = [] {
    std::array<double, kTabledFaces + 1> table{};
    for (std::int32_t face = 1; face <= kTabledFaces; ++face) {
        table[static_cast<std::size_t>(face)] = std::log(static_cast<double>(face) + 1.0);
    }
    return table;
}();

double logOfFacePlusOne(std::int32_t face) noexcept {
    // A face below 1 comes only from a die of no sides rolled past the
    // scanner (every such die draws the empty range's answer); its logarithm
    // would be undefined, so it adds nothing of its own.
    if (face < 1) {
        return 0.0;
    }
    if (face <= kTabledFaces) {
        return kLogOfFacePlusOne[static_cast<std::size_t>(face)];
    }
    return std::log(static_cast<double>(face) + 1.0);
}

inline std::int32_t nextEstimate(std::int32_t estimate, std::int32_t face, std::int32_t sides) noexcept {
    constexpr std::int32_t kLargest = std::numeric_limits<std::int32_t>::max();
    const double grown = logOfFacePlusOne(face) + 2.0 + static_cast<double>(estimate);
    // A long message can take the estimate near the top; it stops there.
    std::int32_t next = grown >= static_cast<double>(kLargest) ? kLargest : static_cast<std::int32_t>(grown);
    if (face == 1 || face == sides) {
        next = next > kLargest - kEstimateForMarkedFace ? kLargest : next + kEstimateForMarkedFace;
    }
    return next;
}

}  // namespace

RollResult startRoll(const DiceCommand& command) {
    RollResult result;
    result.signedModifier = command.isNegative ? -std::int64_t{command.Modifier} : command.Modifier;
    result.replySizeEstimate = command.replySizeEstimate;
    return result;
}

void addFace(RollResult& roll, std::int32_t face, std::int32_t sides) {
    roll.faces.push_back(face);
    roll.sum += face;
    roll.replySizeEstimate = nextEstimate(roll.replySizeEstimate, face, sides);
}

RollResult rollDice(const DiceCommand& command, DiceRandom& random, const Trace& trace) {
    RollResult result = startRoll(command);
    // The modifier's magnitude is at most 2147483647, so its signed value fits.
    trace.write("Dice: ", command.NumOfDice, " D ", command.DiceSides, " ",
                static_cast<std::int32_t>(result.signedModifier), "\n");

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
    using namespace markup;
    const auto markOf = [&](std::int32_t face) {
        // 1 is tested first, so a one-sided die shows red.
        return face == 1 ? kLowestFaceOpen : face == command.DiceSides ? kHighestFaceOpen : std::string_view();
    };

    // The reply is measured first and written in place: one allocation of
    // exactly its size, whatever the estimate says. The head and the sums
    // are short; they are put together on the stack, every piece's length
    // taken from the piece itself.
    char headText[64];
    char* headEnd = put(headText, kHeadOpen);
    headEnd = writeDecimal(headEnd, command.NumOfDice);
    headEnd = put(headEnd, kDiceLetter);
    headEnd = writeDecimal(headEnd, command.DiceSides);
    headEnd = put(headEnd, kHeadCloseListOpen);
    const std::string_view head(headText, static_cast<std::size_t>(headEnd - headText));
    char tailText[96];
    char* tailEnd = put(tailText, kListClose);
    tailEnd = writeDecimal(tailEnd, result.sum);
    if (command.Modifier != 0) {
        tailEnd = put(tailEnd, command.isNegative ? kMinus : kPlus);
        tailEnd = writeDecimal(tailEnd, command.Modifier);
        tailEnd = put(tailEnd, kEquals);
        tailEnd = writeDecimal(tailEnd, result.sum + result.signedModifier);
    }
    const std::string_view tail(tailText, static_cast<std::size_t>(tailEnd - tailText));
    std::size_t length = head.size() + tail.size();
    for (const std::int32_t face : result.faces) {
        const std::string_view open = markOf(face);
        length += digitsOf(face) + kSeparator.size() + open.size() + (open.empty() ? 0 : kMarkedFaceClose.size());
    }
    if (!result.faces.empty()) {
        length -= kSeparator.size();  // none before the first face
    }

    std::string reply(length, '\0');
    char* out = put(reply.data(), head);
    bool first = true;
    for (const std::int32_t face : result.faces) {
        if (!first) {
            out = put(out, kSeparator);
        }
        first = false;
        const std::string_view open = markOf(face);
        out = put(out, open);
        out = writeDecimal(out, face);
        if (!open.empty()) {
            out = put(out, kMarkedFaceClose);
        }
    }
    put(out, tail);
    trace.write(">", std::string_view(reply), "<\n");
    return reply;
}

}  // namespace talorvex
