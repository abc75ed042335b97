// Ctrl-C stopping a /stats run against a scripted module: found before the
// first roll, or during the report; and, as a script's host gets it, a
// signal raised while a message is sent, after which the rolls so far are
// reported in full.
// In-process: the run called directly, its screen a file
// (tests/support/stats_run_fixture.h); Ctrl-C a watch that says so, or a real
// SIGINT to the test's own process with the door's clock played by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "chat/interrupts.h"
#include "chat/stats_run.h"
#include "tests/support/stats_run_fixture.h"

#if !defined(_WIN32)
#include "host/platform.h"
#include "host/posix_calls.h"
#include "tests/support/replaced_call.h"
#endif

namespace talorvex::chat {
namespace {

// Ctrl-C as a script has it. Found at the first look, before any roll: no
// report. Found at a later look: the rolls stop, and the one found at the
// first look after them stops the test of the totals.
TEST_F(StatsRunTest, CtrlCBeforeTheFirstRollOrDuringTheReport) {
    InterruptWatch atOnce([] { return true; });
    EXPECT_EQ(run(1000, false, &atOnce), StatsOutcome::Stopped);
    EXPECT_EQ(module_.sent, 0);
    EXPECT_TRUE(holds(seen(), "-- /stats stopped by Ctrl-C after 0 of 1000 rolls\n"));
    EXPECT_TRUE(lacks(seen(), "Rolled"));

    int looks = 0;
    InterruptWatch later([&looks] { return ++looks > 1; });
    EXPECT_EQ(run(100000000, false, &later), StatsOutcome::Stopped);
    EXPECT_GT(module_.sent, 0);
    EXPECT_LT(module_.sent, 100000000);
    EXPECT_TRUE(holds(seen(), "Totals: stopped by Ctrl-C; not tested.\n"));
}

#if !defined(_WIN32)
// Ctrl-C as the terminal host gets it where nobody types at a terminal: a
// signal. The test's own process receives it, so the handling is put back.
class CtrlCTest : public StatsRunTest {
protected:
    CtrlCTest() {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {};
            sigaction(signal, nullptr, &old);
            saved_.push_back({signal, old});
        }
        host::catchInterrupts(false, false);
    }
    ~CtrlCTest() override {
        for (const auto& [signal, old] : saved_) {
            sigaction(signal, &old, nullptr);
        }
    }
    // Ctrl-C pressed while the n-th message is sent; the run's clock, which
    // stands still otherwise, then moves on far enough for the run to look.
    void pressCtrlCAt(long at) {
        module_.whenSent = [at](long n) {
            if (n == at) {
                std::raise(SIGINT);
                clock_ += std::chrono::hours(1);
            }
        };
    }

private:
    std::vector<std::pair<int, struct sigaction>> saved_;
    static inline std::chrono::steady_clock::time_point clock_{};
    testing::ReplacedCall<host::PosixCalls, std::chrono::steady_clock::time_point (*)()> clockSet_{
        host::posixCalls(), &host::PosixCalls::now, +[] { return clock_; }};
};

TEST_F(CtrlCTest, CtrlCStopsTheRollsAndTheRollsSoFarAreReportedInFull) {
    InterruptWatch interrupts;
    pressCtrlCAt(700);
    EXPECT_EQ(run(100000, false, &interrupts), StatsOutcome::Stopped);
    EXPECT_EQ(module_.sent, 700);
    const std::string shown = seen();
    EXPECT_TRUE(holds(shown, "-- /stats stopped by Ctrl-C after 700 of 100000 rolls\n"));
    EXPECT_TRUE(holds(shown, "Rolled (1d6) 700 times"));
    EXPECT_TRUE(lacks(shown, "stopped by Ctrl-C; not tested")) << "the first Ctrl-C stopped the report too";

    // A later run starts afresh.
    module_.whenSent = [](long) {};
    module_.sent = 0;
    EXPECT_EQ(run(300, false, &interrupts), StatsOutcome::Shown);
    EXPECT_EQ(module_.sent, 300);
}

// Pressed as the last roll is sent, Ctrl-C finds the rolls done and stops
// the report: the run still counts as stopped (under --stats, exit 130).
TEST_F(CtrlCTest, CtrlCAfterTheLastRollStopsTheReportAndTheRun) {
    InterruptWatch interrupts;
    pressCtrlCAt(300);
    EXPECT_EQ(run(300, false, &interrupts), StatsOutcome::Stopped);
    EXPECT_EQ(module_.sent, 300);
    const std::string shown = seen();
    EXPECT_TRUE(lacks(shown, "-- /stats stopped by Ctrl-C after")) << shown;
    EXPECT_TRUE(holds(shown, "Rolled (1d6) 300 times")) << shown;
    EXPECT_TRUE(holds(shown, "stopped by Ctrl-C; not tested")) << shown;
}
#endif

}  // namespace
}  // namespace talorvex::chat
