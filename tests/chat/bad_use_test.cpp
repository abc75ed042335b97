// Bad use of the program: an unknown or repeated option, a missing value, a
// module or trace file that cannot be had; each gets one clear line and an
// exit status.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "chat/options.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::kNoSuchModule;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::runChat;

TEST(ChatPipeTest, BadUseGetsOneClearLineAndAnExitStatus) {
    const std::string module = " --module " + quoted(TALORVEX_MODULE_PATH);
    const std::string textFile = ownTempFile("notes.txt");
    std::ofstream(textFile, std::ios::binary) << "not a module\n";
    const std::string oneByte = ownTempFile("one-byte");
    std::ofstream(oneByte, std::ios::binary) << "x";
    const std::string wildcard = oneByte.substr(0, oneByte.size() - 1) + "*";
    // Help is text on standard output, whose line breaks Windows writes as
    // CR LF.
    // A folder, named without its last separator (which cmd.exe would read
    // as escaping the closing quote).
    const std::string folder = ::testing::TempDir().substr(0, ::testing::TempDir().size() - 1);
    std::string usage = talorvex::chat::kUsage;
#if defined(_WIN32)
    for (std::size_t at = usage.find('\n'); at != std::string::npos; at = usage.find('\n', at + 2)) {
        usage.insert(at, 1, '\r');
    }
#endif
    struct Case {
        std::string arguments;
        std::string input;
        std::string outputs;
        int status;
        std::string output;  // whole, or its start when it ends in "..."
    };
    const Case cases[] = {
        // Help, and nothing else: no module is loaded.
        {"--help --module /nonexistent/x.so", "", "2>&1", 0, usage},
        {"--colour", "", "2>&1", 2, "talorvex-chat: unknown option --colour (try --help)\n"},
        {"--raw --module", "", "2>&1", 2, "talorvex-chat: option --module needs a value\n"},
        {"--stats " + quoted("(1d6)"), "", "2>&1", 2,
         "talorvex-chat: option --stats needs a dice command and a number of rolls\n"},
        {"--raw --raw", "", "2>&1", 2, "talorvex-chat: option --raw is given twice\n"},
        {"-h --help", "", "2>&1", 2, "talorvex-chat: option --help is given twice\n"},
        // Option errors come before the module is loaded.
        {"--module /nonexistent/x.so --stats " + quoted("(1d6)") + " none", "", "2>&1", 2,
         "talorvex-chat: --stats: none is not a number of rolls\n"},
        // A file that cannot be read gets the system loader's own reason.
        {"--module /nonexistent/talorvex.so", "", "2>&1", 1,
         "talorvex-chat: cannot load the module /nonexistent/talorvex.so: " + kNoSuchModule},
        // A file name that a terminal would take for a command is shown, not obeyed.
        {"--module " + quoted("/nonexistent/red\x1b[41mRED\x1b[0m.so"), "", "2>&1", 1,
         "talorvex-chat: cannot load the module /nonexistent/red^[[41mRED^[[0m.so: " + kNoSuchModule},
        // A file that is no module at all is named as such, with the file to take.
        {"--module " + quoted(textFile), "", "2>&1", 1,
         "talorvex-chat: cannot load the module " + textFile + ": it is a text file, not a module: use ..."},
        {"--module " + quoted(oneByte), "", "2>&1", 1,
         "talorvex-chat: cannot load the module " + oneByte + ": it is a text file, not a module: use ..."},
        // A name is taken as typed, wildcards and all: Windows' runtime would
        // otherwise hand the program the file the pattern matches.
        {"--module " + quoted(wildcard), "", "2>&1", 1, "talorvex-chat: cannot load the module " + wildcard + ": ..."},
        {"--module " + quoted(folder), "", "2>&1", 1,
         "talorvex-chat: cannot load the module " + folder + ": it is a folder, not a module: use ..."},
        {"--module " + quoted(TALORVEX_NOT_A_PLUGIN_PATH), "", "2>&1", 1,
         "talorvex-chat: the module " + std::string(TALORVEX_NOT_A_PLUGIN_PATH) + " does not export ts3plugin_name\n"},
        {"--trace /nonexistent/trace.txt" + module, "", "2>&1", 1,
         "talorvex-chat: cannot keep the trace: cannot open /nonexistent/trace.txt: No such file or directory\n"},
        {"--module " + quoted(""), "", "2>&1", 2, "talorvex-chat: option --module needs a value, not an empty one\n"},
        {"--trace " + quoted("") + module, "", "2>&1", 2,
         "talorvex-chat: option --trace needs a value, not an empty one\n"},
    };
    for (const Case& c : cases) {
        const ChatRun run = runChat(c.arguments, c.input, c.outputs);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        if (c.output.ends_with("...")) {
            EXPECT_TRUE(run.output.starts_with(c.output.substr(0, c.output.size() - 3))) << run.output;
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
        } else {
            EXPECT_EQ(run.output, c.output) << c.arguments;
        }
    }
}

}  // namespace
