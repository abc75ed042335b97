// The file --trace names: never the module itself, opened only once the
// module loaded, and written through the program's own output when it is
// where that output or error goes.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/platform.h"
#include "tests/support/holds_in_order.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::runChat;

// --trace given the module's own file, however spelled, would empty the
// module the program has loaded: it is refused, and the module kept.
TEST(ChatPipeTest, TheModuleItselfIsNoTraceFile) {
    const std::string module = talorvex::testing::readFile(TALORVEX_MODULE_PATH);
    const std::string path = TALORVEX_MODULE_PATH;
    const std::string copy = ownTempFile("own-module" + path.substr(path.rfind('.')));
    std::ofstream(copy, std::ios::binary) << module;
    const std::string folder = copy.substr(0, copy.find_last_of("/\\") + 1);
    for (const std::string& trace : {copy, folder + "." + copy.substr(folder.size() - 1)}) {
        const ChatRun run = runChat("--module " + quoted(copy) + " --trace " + quoted(trace), "(1d6)\n");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, "talorvex-chat: cannot keep the trace: " + trace + " is the module itself\n");
        EXPECT_EQ(talorvex::testing::readFile(copy), module) << trace;
    }
}

// A module that does not load leaves the file named for its trace alone.
TEST(ChatPipeTest, TheTraceFileIsOpenedOnlyOnceTheModuleLoaded) {
    const std::string tracePath = ownTempFile("kept.txt");
    std::ofstream(tracePath, std::ios::binary) << "an earlier trace\n";
    const ChatRun run = runChat("--module /nonexistent/talorvex.so --trace " + quoted(tracePath), "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(talorvex::testing::readFile(tracePath), "an earlier trace\n");
}

// A trace asked for where the program's own output or error goes, however
// that file is named, is written through that output: what the file held
// stays, and the trace and the transcript reach it in the order written.
TEST(ChatPipeTest, ATraceIntoTheProgramsOwnOutputLosesNothingAndKeepsOrder) {
    const std::string log = ownTempFile("own-output.log");
    const std::string appended = ">>" + quoted(log);
    const std::string nowhere = std::string(" >") + talorvex::host::kNullDevice;
    struct Case {
        std::string trace;
        std::string outputs;
        bool transcript;  // the chat goes to the file too
    };
    std::vector<Case> cases{
        {log, appended, true},
        {log, appended + " 2>&1", true},
        {log, "2" + appended + nowhere, false},
    };
#if !defined(_WIN32)
    cases.push_back({"/dev/stdout", appended, true});
    cases.push_back({"/dev/fd/1", appended, true});
    cases.push_back({"/dev/stderr", appended + " 2>&1", true});
    cases.push_back({"/proc/self/fd/2", "2" + appended + nowhere, false});
#endif
    const std::string reply = "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1";
    for (const Case& c : cases) {
        std::ofstream(log, std::ios::binary) << "what the file held\n";
        const ChatRun run = runChat("--raw --module " + quoted(TALORVEX_MODULE_PATH) + " --trace " + quoted(c.trace),
                                    "(1d1)(1d1)\n", c.outputs);
        EXPECT_EQ(run.status, 0) << c.trace << " " << c.outputs << "\n" << run.output;
        const std::string held = talorvex::testing::readFile(log);
        EXPECT_TRUE(held.starts_with("what the file held\nLoaded Talorvex") ||
                    held.starts_with("what the file held\nRandomNumber Test: "))
            << c.trace << " " << c.outputs << "\n"
            << held;
        std::vector<std::string> order{"PLUGIN: onTextMessageEvent 1 2 1 you (1d1)(1d1) 0\n", ">" + reply + "<\n",
                                       "More!PLUGIN: onTextMessageEvent 1 2 1 you (1d1) 0\n", ">" + reply + "<\n"};
        if (c.transcript) {
            order = {"[channel] you: (1d1)(1d1)\n",
                     order[0],
                     order[1],
                     "[channel] you (via Talorvex): " + reply + "\n",
                     order[2],
                     order[3],
                     "[channel] you (via Talorvex): " + reply + "\n"};
        }
        EXPECT_TRUE(talorvex::testing::holdsInOrder(held, order)) << c.trace << " " << c.outputs;
    }
}

}  // namespace
