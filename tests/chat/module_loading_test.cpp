// The module found and loaded: the one beside the program from any folder,
// a bare file name in the current folder, a module cut short refused with
// the reason, and a program too deep to name its own folder.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "plugin/identity_text.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"
#include "tests/support/windows_gaps.h"

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::kChangeFolder;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::runChat;
using talorvex::testing::runCommand;

// A module cut short (a download broken off) is named as such, with the
// bytes a whole one has and the download to take, before it is loaded:
// Linux maps it unread and stops the program at the first touch of what is
// missing, and Windows' loader says only that it is no valid program.
TEST(ChatPipeTest, AModuleCutShortIsRefusedWithAReason) {
    const std::string module = talorvex::testing::readFile(TALORVEX_MODULE_PATH);
    const std::string cut = ownTempFile("cut-module");
    std::ofstream(cut, std::ios::binary) << module.substr(0, 4096);
    const ChatRun run = runChat("--module " + quoted(cut), "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.output.starts_with("talorvex-chat: cannot load the module " + cut + ": it is a ")) << run.output;
    // a 32-bit build names no download: its module is one built beside it
    const std::size_t reason =
        run.output.find(" cut short (4096 of at least " + std::to_string(module.size()) + " bytes): use ");
    EXPECT_NE(reason, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("talorvex.", reason), std::string::npos) << run.output;
}

// A program in a folder whose path is longer than the system will name
// cannot find its own folder, nor the module beside it: it says so.
TEST(ChatPipeTest, AProgramTooDeepToNameItsFolderEndsWithAReason) {
    TALORVEX_NOT_ON_WINDOWS("the deep folder is made by a POSIX shell");
#if !defined(_WIN32)
    const std::string top = ownTempFile("deep");
    const std::string level(200, 'd');
    const std::string chat = TALORVEX_CHAT_PATH;
    const std::string script = "rm -rf " + quoted(top) + " && mkdir " + quoted(top) + " && cd " + quoted(top) +
                               " && for i in $(seq 22); do mkdir " + level + " && cd -P " + level +
                               " || exit 99; done && cp " + quoted(chat) + " . && echo '(1d1)' | " + TALORVEX_EMULATOR +
                               " ./" + chat.substr(chat.rfind('/') + 1) + " --raw 2>&1";
    const ChatRun run = runCommand(script);
    std::system(("rm -rf " + quoted(top)).c_str());
    if (!std::string(TALORVEX_EMULATOR).empty() && run.status == 0) {
        GTEST_SKIP() << "the emulator named the program's folder itself";
    }
    EXPECT_EQ(run.status, 1) << run.output;
    // (A sanitized build warns first that it cannot name the program either.)
    EXPECT_NE(run.output.find("talorvex-chat: cannot load the module talorvex.so: "), std::string::npos) << run.output;
#endif
}

TEST(ChatPipeTest, AModuleNamedWithoutAFolderIsTheFileInTheCurrentFolder) {
    const std::string path = TALORVEX_MODULE_PATH;
    const std::size_t split = path.find_last_of("/\\");
    const ChatRun run = runChat("--raw --module " + path.substr(split + 1), "(1d1)\n", "2>&1",
                                kChangeFolder + quoted(path.substr(0, split)) + " && ");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Loaded Talorvex " TALORVEX_VERSION), std::string::npos) << run.output;
}

// As the zips and tools/chat start it: no --module, the module beside the
// program, whatever the current folder.
TEST(ChatPipeTest, WithoutModuleTheOneBesideTheProgramLoadsFromAnyFolder) {
    const std::string elsewhere = ::testing::TempDir();
    const ChatRun run = runChat("--raw", "(1d1)\n", "2>&1", kChangeFolder + quoted(elsewhere) + " && ");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Loaded Talorvex " TALORVEX_VERSION), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[channel] you (via Talorvex): [B]{1D1}[/B] = "), std::string::npos) << run.output;
}

}  // namespace
