#include "dice/refusal.h"

#include <gtest/gtest.h>

#include <utility>

#include "dice/scanner.h"

namespace talorvex {
namespace {

TEST(RefusalTest, SaysWhatWasAskedWhereItCanAndTheLimit) {
    const std::pair<const char*, const char*> cases[] = {
        {"(1001d6)", "[B]{1001D6}[/B] = not rolled: at most 1000 dice"},
        {"(2147483647d2147483647)", "[B]{2147483647D2147483647}[/B] = not rolled: at most 1000 dice"},
        {"(1d2147483648)", "[B]not rolled[/B]: numbers stop at 2147483647"},
        {"(99999999999d6)", "[B]not rolled[/B]: numbers stop at 2147483647"},
        {"(1d6+2147483648)", "[B]not rolled[/B]: numbers stop at 2147483647"},
    };
    for (const auto& [message, reply] : cases) {
        const ScanResult scan = scanDiceCommand(message, Trace());
        ASSERT_EQ(scan.outcome, ScanOutcome::Refused) << message;
        EXPECT_EQ(refusalAnswer(scan.refusal, scan.command), reply) << message;
    }
}

}  // namespace
}  // namespace talorvex
