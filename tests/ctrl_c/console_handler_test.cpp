// The console's handler as the console calls it, with each event's code: a
// Ctrl-C or Ctrl-Break is the program's between lines only when a person
// types its input, always during stoppable work, and a close is never the
// program's. (A Ctrl-C during a read, which types into the console, is the
// console test's: tests/chat/windows_console_test.sh.)
// In-process, Windows only: the handler called as the console calls it.
#include "host/console_handler.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "host/platform.h"

namespace talorvex::host {
namespace {

TEST(ConsoleHandlerTest, AnswersEachEventCodeByInputAndWork) {
    struct Row {
        const char* what;
        bool keyboard;
        bool working;
        DWORD event;
        BOOL handled;
        bool stop;  // stopRequested during the work
    };
    const Row rows[] = {
        {"Ctrl-C between typed lines", true, false, CTRL_C_EVENT, TRUE, false},
        {"Ctrl-Break between typed lines", true, false, CTRL_BREAK_EVENT, TRUE, false},
        {"closing between typed lines", true, false, CTRL_CLOSE_EVENT, FALSE, false},
        {"Ctrl-C between fed lines", false, false, CTRL_C_EVENT, FALSE, false},
        {"Ctrl-Break between fed lines", false, false, CTRL_BREAK_EVENT, FALSE, false},
        {"Ctrl-C during work on fed lines", false, true, CTRL_C_EVENT, TRUE, true},
        {"Ctrl-Break during work on fed lines", false, true, CTRL_BREAK_EVENT, TRUE, true},
        {"closing during work", true, true, CTRL_CLOSE_EVENT, FALSE, false},
        {"logging off during work", true, true, CTRL_LOGOFF_EVENT, FALSE, false},
        {"shutting down during work", true, true, CTRL_SHUTDOWN_EVENT, FALSE, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        catchInterrupts(row.keyboard, false);
        if (row.working) {
            beginStoppableWork();
        }
        EXPECT_EQ(onConsoleEvent(row.event), row.handled);
        if (row.working) {
            EXPECT_EQ(stopRequested(), row.stop);
            endStoppableWork();
        }
        // Between lines again: after work, a Ctrl-C on fed lines ends the program.
        EXPECT_EQ(onConsoleEvent(CTRL_C_EVENT), row.keyboard ? TRUE : FALSE);
    }
}

}  // namespace
}  // namespace talorvex::host
