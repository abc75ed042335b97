#include "dice/scanner.h"

#include <limits>

namespace talorvex {

namespace {

constexpr std::int32_t kInitialEstimate = 21;
constexpr std::int32_t kEstimateForD = 2;
constexpr std::int32_t kEstimateForSign = 4;
constexpr std::int32_t kEstimateForDigit = 1;

// The estimate grows with the message, not with the reply, so a long enough
// message could push it past 32 bits; it stops at the top instead.
void addToEstimate(std::int32_t& estimate, std::int32_t amount) noexcept {
    estimate = estimate > std::numeric_limits<std::int32_t>::max() - amount ? std::numeric_limits<std::int32_t>::max()
                                                                            : estimate + amount;
}

}  // namespace

ScanResult scanDiceCommand(const char* message, const Trace& trace) noexcept {
    ScanResult result;
    DiceCommand& command = result.command;
    command.replySizeEstimate = kInitialEstimate;
    std::int32_t* current = &command.NumOfDice;

    // A number past kLargestNumber is held at it, so it still counts as
    // given; the command it belongs to is refused only where it would have
    // been complete, so that ordinary chat with a long number in it (a phone
    // number, an id) gets no answer at all.
    bool tooLarge = false;

    for (std::size_t position = 1; message[position] != '\0'; ++position) {
        // Bytes above 0x7f are negative here and match none of the tests.
        const auto c = static_cast<signed char>(message[position]);
        trace.write("pos: ", static_cast<int>(position), ", is: ", TraceByte{static_cast<char>(c)}, " or ",
                    static_cast<int>(c), "\n");

        if (c == 'd' || c == 'D') {
            current = &command.DiceSides;
            trace.write("Found a D\n");
            addToEstimate(command.replySizeEstimate, kEstimateForD);
        } else if (c == '+') {
            addToEstimate(command.replySizeEstimate, kEstimateForSign);
            current = &command.Modifier;
        } else if (c == '-') {
            current = &command.Modifier;
            command.isNegative = true;
            addToEstimate(command.replySizeEstimate, kEstimateForSign);
        } else if (c >= '0' && c <= '9') {
            const std::int32_t digit = c - '0';
            trace.write("Found a number: ", digit, ", CurrentNumber: ", *current, "\n");
            if (*current > (kLargestNumber - digit) / 10) {
                // Wrapping would turn the number into nonsense (zero or
                // negative sides, a sum of the wrong sign).
                *current = kLargestNumber;
                tooLarge = true;
                trace.write("Too large: held at ", kLargestNumber, "\n");
            } else {
                *current = *current * 10 + digit;
                trace.write("After adding: ", *current, "\n");
            }
            addToEstimate(command.replySizeEstimate, kEstimateForDigit);
        } else if (c == ')' && command.NumOfDice != 0 && command.DiceSides != 0) {
            command.endPosition = position;
            if (const std::optional<Refusal> refusal = findRefusal(command, tooLarge, trace)) {
                result.outcome = ScanOutcome::Refused;
                result.refusal = *refusal;
            } else {
                result.outcome = ScanOutcome::Command;
            }
            return result;
        }
    }
    return result;
}

}  // namespace talorvex
