// Output that fails: the trace or the chat on a full device, past the limit
// on file sizes or in a file sealed against writing, or standard output or
// error closed. The session ends with the system's reason, once.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "host/platform.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"
#include "tests/support/windows_gaps.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::runChat;

TEST(ChatPipeTest, WriteErrorsEndTheSessionWithTheSystemsReason) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoFailingDevice);
    const std::string module = " --module " + quoted(TALORVEX_MODULE_PATH);
    const ChatRun trace = runChat("--trace /dev/full" + module, "(1d6)\n", "2>&1 >/dev/null");
    EXPECT_EQ(trace.status, 1);
    EXPECT_EQ(trace.output, "talorvex-chat: cannot write the trace to /dev/full: No space left on device\n");
    // The greeting already fails: the module hears no line.
    const std::string tracePath = ownTempFile("full-chat-trace.txt");
    const ChatRun chat = runChat(module + " --trace " + quoted(tracePath), "(1d6)\n", "2>&1 >/dev/full");
    EXPECT_EQ(chat.status, 1);
    EXPECT_EQ(chat.output, "talorvex-chat: cannot write the chat: No space left on device\n");
    EXPECT_EQ(talorvex::testing::readFile(tracePath).find("(1d6)"), std::string::npos);
    // Standard error closed (and descriptor 3 left open beside it): the
    // failure is no line of the chat.
    const ChatRun unheard = runChat("--trace /dev/full" + module, "(1d6)\n", "3>/dev/null 2>&-");
    EXPECT_EQ(unheard.status, 1);
    EXPECT_EQ(unheard.output.find("cannot write"), std::string::npos) << unheard.output;
    // Standard output closed: the chat is not sent to whatever file takes
    // its place.
    const ChatRun closed = runChat(module, "(1d6)\n", "2>&1 >&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.output, "talorvex-chat: cannot write the chat: Bad file descriptor\n");
}

// The module's last words (at the connection's end and at shutdown) are
// what fills its trace file: the session still ends in failure. A line of
// padding brings the trace to just short of the limit on file sizes.
TEST(ChatPipeTest, ATraceFullOnlyAtTheEndIsStillAFailure) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoFailingDevice);
    const std::string tracePath = ownTempFile("last-words-trace.txt");
    const std::string arguments =
        "--raw --module " + quoted(TALORVEX_LIFECYCLE_MODULE_PATH) + " --trace " + quoted(tracePath);
    ASSERT_EQ(runChat(arguments, "x\n", ">/dev/null 2>&1").status, 0);
    const std::string whole = talorvex::testing::readFile(tracePath);
    const std::size_t lastWords = whole.rfind("status 1 0\n");
    constexpr std::size_t kLimit = 512;  // one block of `ulimit -f`
    ASSERT_NE(lastWords, std::string::npos) << whole;
    ASSERT_LT(lastWords, kLimit - 8) << whole;
    const std::string padding(1 + (kLimit - 8 - lastWords), 'x');
    const ChatRun run = runChat(arguments, padding + "\n", "2>&1 >/dev/null", "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "talorvex-chat: cannot write the trace to " + tracePath + ": File too large\n");
    EXPECT_EQ(talorvex::testing::readFile(tracePath).size(), kLimit);
}

// A trace sent nowhere can still fail: a module that leaves its standard
// output in error (it read from it). The failure names where the trace
// went, the null device, and the session ends there.
TEST(ChatPipeTest, ATraceSentNowhereThatFailsNamesTheNullDevice) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoOutputLeftInError);
    const ChatRun run = runChat("--raw --module " + quoted(TALORVEX_LIFECYCLE_MODULE_PATH), "spoil\nnever\n",
                                std::string("2>&1 >") + talorvex::host::kNullDevice);
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string failure =
        std::string("talorvex-chat: cannot write the trace to ") + talorvex::host::kNullDevice + ": ";
    EXPECT_TRUE(run.output.starts_with(failure)) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
}

// The chat's file fills up mid-session (a limit on file sizes here): the
// session ends at that line, once, and the module hears nothing more. (The
// trace goes to the test's pipe, which no such limit stops.)
TEST(ChatPipeTest, AChatThatFillsUpMidSessionEndsThere) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoFailingDevice);
    const std::string chatPath = ownTempFile("filled-chat.txt");
    std::string input;
    for (int line = 1; line <= 40; ++line) {
        input += "(1d1) line " + std::to_string(line) + "\n";
    }
    const ChatRun run = runChat("--module " + quoted(TALORVEX_MODULE_PATH) + " --trace /dev/stderr", input,
                                "2>&1 >" + quoted(chatPath), "trap '' XFSZ; ulimit -f 2; ");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string message = "talorvex-chat: cannot write the chat: File too large\n";
    const std::size_t at = run.output.find(message);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(message, at + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("(1d1) line 40"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(1d1) line 2 "), std::string::npos) << run.output;
    std::remove(chatPath.c_str());
}

// Whatever reason the system gives is the one named: here a file in memory
// sealed against writing, which refuses every write with EPERM.
TEST(ChatPipeTest, AChatFileSealedAgainstWritingIsNamedAsSuch) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoSealedFile);
#if !defined(_WIN32)
    // Not closed on exec: the shell hands it to the host as its output.
    const int sealed = memfd_create("sealed-chat", MFD_ALLOW_SEALING);
    ASSERT_GE(sealed, 0);
    ASSERT_EQ(fcntl(sealed, F_ADD_SEALS, F_SEAL_WRITE), 0);
    const ChatRun run =
        runChat("--module " + quoted(TALORVEX_MODULE_PATH), "(1d6)\n", "2>&1 >/proc/self/fd/" + std::to_string(sealed));
    close(sealed);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "talorvex-chat: cannot write the chat: Operation not permitted\n");
#endif
}

}  // namespace
