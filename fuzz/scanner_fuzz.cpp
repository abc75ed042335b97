// The scanner on arbitrary bytes: it must stop at the terminating zero,
// never read past it, and report a command only as it defines one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dice/scanner.h"

namespace {

std::FILE* traceSink() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The scanner's caller guarantees the opening parenthesis.
    std::string message = "(";
    message.append(reinterpret_cast<const char*>(data), size);
    const std::size_t length = message.find('\0');
    talorvex::TraceBuffer lines(traceSink());
    const talorvex::ScanResult result = talorvex::scanDiceCommand(message.c_str(), talorvex::Trace(lines));
    if (result.outcome == talorvex::ScanOutcome::Command) {
        const talorvex::DiceCommand& command = result.command;
        if (command.endPosition >= length || message[command.endPosition] != ')' || command.NumOfDice <= 0 ||
            command.NumOfDice > talorvex::kMaxDiceCount || command.DiceSides <= 0 || command.Modifier < 0 ||
            command.replySizeEstimate < 21) {
            std::abort();
        }
    }
    return 0;
}
