// The reader of the output leaves (`talorvex-chat | head -1`), at any point
// of a session: the host ends as the programs of a pipeline do, without a
// word.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"

#if !defined(_WIN32)
#include <sys/wait.h>

#include <csignal>
#endif

namespace {

using talorvex::testing::asShellCommand;
using talorvex::testing::openPipe;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::repeated;

// `talorvex-chat | head -1`: once the reader has what it wants, the host
// ends as such programs do, without a word.
TEST(ChatPipeTest, AClosedOutputEndsTheSessionQuietly) {
    const std::string inputPath = ownTempFile("closed-output-input.txt");
    const std::string errors = ownTempFile("closed-output-errors.txt");
    std::string input;
    for (int line = 0; line < 2000; ++line) {
        input += "(1d6)\n";
    }
    std::ofstream(inputPath, std::ios::binary) << input;
#if defined(_WIN32)
    const std::string shellHandsOver;
#else
    // The shell hands over to the host, so that its end is the host's own.
    const std::string shellHandsOver = "exec ";
#endif
    std::FILE* pipe =
        openPipe(asShellCommand(shellHandsOver + TALORVEX_EMULATOR + " " + quoted(TALORVEX_CHAT_PATH) + " --module " +
                                quoted(TALORVEX_MODULE_PATH) + " < " + quoted(inputPath) + " 2>" + quoted(errors)));
    ASSERT_NE(pipe, nullptr);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
#if defined(_WIN32)
    EXPECT_EQ(_pclose(pipe), 141);
#else
    // Ended by SIGPIPE, as the programs of a pipeline are. An emulator may
    // end with the status instead.
    const int status = pclose(pipe);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
                (!std::string(TALORVEX_EMULATOR).empty() && WIFEXITED(status) && WEXITSTATUS(status) == 141))
        << status;
#endif
    EXPECT_EQ(talorvex::testing::readFile(errors), "");
}

// A reader that takes what it wants and leaves (`talorvex-chat | head -1`),
// at any point of a session: the host ends as such programs do, without a
// word, whether its next write is the greeting, a reply or the report of a
// /stats run. What follows the point is more than a pipe holds, so the host
// is still writing when the reader has gone.
TEST(ChatPipeTest, AReaderLeavingAtAnyPointEndsTheSessionQuietly) {
    const std::string more = repeated("(1000d1)\n", 40);  // about 1.3 MB of replies
    struct Case {
        const char* point;
        std::string input;
        int linesRead;
        const char* lastLineRead;  // what shows that the reader left there
    };
    const Case cases[] = {
        {"before reading a line", "(3d6+4)\n" + more, 0, ""},
        {"after the first line", "(3d6+4)\n(1d6)\n/stats (3d6) 1000\n" + more, 1, "Loaded Talorvex "},
        {"after a reply", "(3d6+4)\n(1d6)\n" + more, 8, "[channel] you (via Talorvex): [B]{3D6}[/B] = ["},
        // The host's next write is likely the report, as the rolls take a
        // while; later ones show the same end.
        {"while /stats rolls", "(1d1)\n/stats (3d6) 200000\n" + more, 8,
         "[channel] you (via Talorvex): [B]{1D1}[/B] = "},
    };
#if defined(_WIN32)
    const std::string shellHandsOver;
#else
    // The shell hands over to the host, so that its end is the host's own.
    const std::string shellHandsOver = "exec ";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const std::string inputPath = ownTempFile("leaving-reader-input.txt");
        const std::string errors = ownTempFile("leaving-reader-errors.txt");
        std::ofstream(inputPath, std::ios::binary) << c.input;
        std::FILE* pipe = openPipe(
            asShellCommand(shellHandsOver + TALORVEX_EMULATOR + " " + quoted(TALORVEX_CHAT_PATH) + " --module " +
                           quoted(TALORVEX_MODULE_PATH) + " < " + quoted(inputPath) + " 2>" + quoted(errors)));
        ASSERT_NE(pipe, nullptr);
        // Read byte by byte, so that the reader takes those lines and no more.
        std::setvbuf(pipe, nullptr, _IONBF, 0);
        std::string taken;
        for (int read = 0; read < c.linesRead;) {
            const int byte = std::fgetc(pipe);
            ASSERT_NE(byte, EOF) << "the host ended early:\n" << taken;
            taken += static_cast<char>(byte);
            read += byte == '\n' ? 1 : 0;
        }
        // The last line taken begins after the line break before its own.
        const std::string lastLine = taken.substr(taken.find_last_of('\n', taken.size() - 2) + 1);
        EXPECT_TRUE(lastLine.starts_with(c.lastLineRead)) << taken;
#if defined(_WIN32)
        EXPECT_EQ(_pclose(pipe), 141);
#else
        // Ended by SIGPIPE, as the programs of a pipeline are. An emulator
        // may end with the status instead.
        const int status = pclose(pipe);
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
                    (!std::string(TALORVEX_EMULATOR).empty() && WIFEXITED(status) && WEXITSTATUS(status) == 141))
            << status;
#endif
        EXPECT_EQ(talorvex::testing::readFile(errors), "");
    }
}

}  // namespace
