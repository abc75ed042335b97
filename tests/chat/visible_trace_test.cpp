// The trace shown on a terminal, here a pipe: what the module wrote around
// the marks the host sends to catch up reaches the terminal, the marks
// themselves never, and the rest is shown once the trace ends.
#include "chat/visible_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/platform.h"

namespace talorvex::chat {
namespace {

TEST(VisibleTraceTest, ShowsWhatLiesAroundEachMarkButNotTheMark) {
    int ends[2];
    ASSERT_TRUE(host::makePipe(ends));
    std::fflush(stdout);
    {
        std::string error;
        const auto trace = VisibleTrace::start(ends[1], "the test's pipe", error);
        ASSERT_NE(trace, nullptr) << error;
        // One write: the thread reads text, a mark and more text at once.
        ASSERT_TRUE(host::writeAll(1, std::string_view("before\0after\x07\n", 14)));
        trace->catchUp();
    }  // standard output put back, and the rest shown
    std::string shown;
    char piece[256];
    for (long count; (count = host::readDescriptor(ends[0], piece, sizeof piece)) > 0;) {
        shown.append(piece, static_cast<std::size_t>(count));
    }
    host::closeDescriptor(ends[0]);
    EXPECT_EQ(shown, "beforeafter^G\n");
}

TEST(VisibleTraceTest, CatchingUpEndsOnceTheTerminalShowsTheTraceSoFar) {
    int ends[2];
    ASSERT_TRUE(host::makePipe(ends));
    std::fflush(stdout);
    std::string error;
    auto trace = VisibleTrace::start(ends[1], "the test's pipe", error);
    ASSERT_NE(trace, nullptr) << error;
    // Patience that never runs out here: only the thread's word that it has
    // shown the trace ends each wait, and a prompt drawn after it would
    // follow the line above.
    for (int round = 0; round < 10; ++round) {
        const std::string line = "roll " + std::to_string(round) + "\n";
        ASSERT_TRUE(host::writeAll(1, line));
        trace->catchUpWithin(std::chrono::hours(1));
        char piece[64];
        const auto count = host::readDescriptor(ends[0], piece, sizeof piece);
        ASSERT_EQ(std::string(piece, static_cast<std::size_t>(std::max(count, 0L))), line);
    }
    trace.reset();
    host::closeDescriptor(ends[0]);
}

}  // namespace
}  // namespace talorvex::chat
