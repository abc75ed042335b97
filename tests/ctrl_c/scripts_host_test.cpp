// Ctrl-C, a SIGINT, to a script's host waiting for input, before any /stats
// or after one: it ends as any program of a pipeline does.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"
#include "tests/support/shell_wait.h"
#include "tests/support/windows_gaps.h"

#if !defined(_WIN32)
#include <sys/wait.h>

#include <csignal>
#endif

namespace {

using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::untilProcessEnded;
using talorvex::testing::untilShellTrue;

// Ctrl-C belongs to /stats only while it rolls: a script's host waiting for
// input, before any /stats or after one, ends on it as any program of a
// pipeline does.
TEST(ChatPipeTest, CtrlCEndsAScriptsHostWaitingForInput) {
    TALORVEX_NOT_ON_WINDOWS("the signal is a POSIX one");
#if !defined(_WIN32)
    const std::pair<std::string, std::string> linesAndAnswers[] = {
        {"(1d1)", "via Talorvex"},
        {"/stats (1d6) 100", "Verdict"},
    };
    for (const auto& [line, answer] : linesAndAnswers) {
        // Ctrl-C comes once the answer is out, while the script's input is
        // still open; the input ends once the host has ended.
        const std::string out = quoted(ownTempFile("ctrl-c-" + answer.substr(0, 3) + ".txt"));
        const std::string ended = ownTempFile("ctrl-c-" + answer.substr(0, 3) + "-ended");
        std::remove(ended.c_str());
        const std::string answered = untilShellTrue("grep -q '" + answer + "' " + out + " 2>/dev/null");
        const std::string script =
            "(printf '" + line + "\\n'; " + answered + "; " + untilShellTrue("[ -e " + quoted(ended) + " ]") + ") | " +
            std::string(TALORVEX_EMULATOR) + " " + quoted(TALORVEX_CHAT_PATH) + " --raw --module " +
            quoted(TALORVEX_MODULE_PATH) + " > " + out + " & " + answered + "; pid=$!; kill -INT $pid; " +
            untilProcessEnded("pid") + "; touch " + quoted(ended) + "; wait $pid";
        const int status = std::system(script.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << line << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT) << line;
    }
#endif
}

}  // namespace
