// What a console's Ctrl-C, Ctrl-Break or closing means to a read or to
// work, decided where the handler's thread and the reader meet
// (host/console_interrupts.cpp, used on Windows, driven here on every build).
// In-process: the decision called with each event, the Enters it types
// counted. (The console itself typed at, Ctrl-C included:
// tests/chat/windows_console_test.sh.)
#include "host/console_interrupts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace talorvex::host {
namespace {

// What the host is doing when the event comes.
enum class Doing { Nothing, Reading, Working };

// Every answer the handler can give, where it is given.
TEST(ConsoleInterruptsTest, AnswersEachEventByWhatTheHostIsDoing) {
    struct Row {
        const char* what;
        Doing doing;
        bool keyboard;
        ConsoleEvent event;
        bool handled;  // the handler's answer
        int enters;    // injected
        bool readCut;  // endRead after the event
        bool stop;     // stopRequested after the event
    };
    const Row rows[] = {
        {"Ctrl-C during a read", Doing::Reading, true, ConsoleEvent::Interrupt, true, 1, true, false},
        {"Ctrl-C during a piped read", Doing::Reading, false, ConsoleEvent::Interrupt, true, 1, true, false},
        {"closing during a read", Doing::Reading, true, ConsoleEvent::Close, false, 0, false, false},
        {"Ctrl-C during work", Doing::Working, false, ConsoleEvent::Interrupt, true, 0, false, true},
        {"closing during work", Doing::Working, true, ConsoleEvent::Close, false, 0, false, false},
        {"Ctrl-C between lines, typed", Doing::Nothing, true, ConsoleEvent::Interrupt, true, 0, false, false},
        {"Ctrl-C between lines, piped", Doing::Nothing, false, ConsoleEvent::Interrupt, false, 0, false, false},
        {"closing between lines", Doing::Nothing, true, ConsoleEvent::Close, false, 0, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int enters = 0;
        ConsoleInterrupts interrupts([&enters] { ++enters; });
        interrupts.setKeyboard(row.keyboard);
        if (row.doing == Doing::Reading) {
            interrupts.beginRead();
        } else if (row.doing == Doing::Working) {
            interrupts.beginWork();
        }
        EXPECT_EQ(interrupts.onEvent(row.event), row.handled);
        EXPECT_EQ(enters, row.enters);
        EXPECT_EQ(interrupts.stopRequested(), row.stop);
        if (row.doing == Doing::Reading) {
            EXPECT_EQ(interrupts.endRead(), row.readCut);
        } else if (row.doing == Doing::Working) {
            interrupts.endWork();
        }
        // Afterwards the host is between lines: a Ctrl-C types nothing, and
        // ends the program unless a person is typing.
        EXPECT_EQ(interrupts.onEvent(ConsoleEvent::Interrupt), row.keyboard);
        EXPECT_EQ(enters, row.enters);
    }
    // Until it is told a person types, the input is taken for no person's:
    // a Ctrl-C between lines ends the program.
    ConsoleInterrupts untold([] {});
    EXPECT_FALSE(untold.onEvent(ConsoleEvent::Interrupt));
}

// One Enter for a read, however many Ctrl-Cs; the next read starts afresh,
// and the next work starts without the last one's stop.
TEST(ConsoleInterruptsTest, EachReadAndEachWorkStartsAfresh) {
    int enters = 0;
    ConsoleInterrupts interrupts([&enters] { ++enters; });
    interrupts.setKeyboard(true);
    interrupts.beginRead();
    EXPECT_TRUE(interrupts.onEvent(ConsoleEvent::Interrupt));
    EXPECT_TRUE(interrupts.onEvent(ConsoleEvent::Interrupt));
    EXPECT_EQ(enters, 1);
    EXPECT_TRUE(interrupts.endRead());
    interrupts.beginRead();
    EXPECT_FALSE(interrupts.endRead());
    interrupts.beginRead();
    interrupts.onEvent(ConsoleEvent::Interrupt);
    EXPECT_EQ(enters, 2);
    EXPECT_TRUE(interrupts.endRead());

    interrupts.beginWork();
    interrupts.onEvent(ConsoleEvent::Interrupt);
    EXPECT_TRUE(interrupts.stopRequested());
    interrupts.endWork();
    interrupts.beginWork();
    EXPECT_FALSE(interrupts.stopRequested());
    interrupts.endWork();
    EXPECT_EQ(enters, 2);
}

// A read that ends while the handler is still typing its Enter waits for
// it: the reader then looks for the Enter among the keys, and must find it
// there.
TEST(ConsoleInterruptsTest, AReadEndingDuringTheInjectionWaitsForIt) {
    std::atomic<bool> injecting = false;
    std::atomic<bool> injected = false;
    ConsoleInterrupts interrupts([&] {
        injecting = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        injected = true;
    });
    interrupts.beginRead();
    std::thread handler([&] { interrupts.onEvent(ConsoleEvent::Interrupt); });
    while (!injecting) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(interrupts.endRead());
    EXPECT_TRUE(injected);
    handler.join();
}

}  // namespace
}  // namespace talorvex::host
