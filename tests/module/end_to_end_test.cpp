// Loads the built module the way a client does, hands it the terminal host's
// table of host functions and plays a short session through its exports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "host/client_table.h"
#include "host/module_loader.h"
#include "host/stdout_redirect.h"
#include "plugin/identity_text.h"
#include "random/dice_random.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/recording_services.h"

namespace talorvex::host {
namespace {

using testing::RecordingServices;
using Call = testing::ServiceCall;

TEST(EndToEndTest, AHostSessionThroughTheExports) {
    std::string error;
    const auto loaded = LoadedModule::open(TALORVEX_MODULE_PATH, error);
    ASSERT_TRUE(loaded) << error;
    const PluginExports& module = loaded->exports();

    // The module traces to standard output; this test owns the file it goes to.
    const std::string tracePath = testing::ownTempFile("trace.txt");
    auto capture = StdoutRedirect::toFile(tracePath, error);
    ASSERT_TRUE(capture) << error;

    EXPECT_EQ(module.apiVersion(), 7);
    EXPECT_STREQ(module.name(), "Talorvex");
    EXPECT_STREQ(module.version(), TALORVEX_VERSION);
    EXPECT_STREQ(module.author(), "Quillmarrow");
    EXPECT_STREQ(module.description(),
                 "This plugin rolls dice for you and anybody else that asks.\n\nDice commands are required to begin "
                 "and end with parentheses.  For example, '(3d6+4)'.");
    ASSERT_NE(module.commandKeyword(), nullptr);
    EXPECT_STREQ(module.commandKeyword(), "");
    EXPECT_EQ(module.offersConfigure(), 0);
    module.configure(nullptr, nullptr);

    // Events before the table has arrived reach no host function.
    module.onConnectStatusChangeEvent(1, 4);
    EXPECT_EQ(module.onTextMessageEvent(1, 2, 0, 5, "bob", "uid", "(1d6)", 0), 0);

    RecordingServices host;
    HostFunctions table = makeClientTable(host);
    module.setFunctionPointers(table);
    table = HostFunctions{};  // the module keeps its own copy
    EXPECT_EQ(module.init(), 0);

    const auto onText = module.onTextMessageEvent;
    module.onConnectStatusChangeEvent(1, 3);
    module.onConnectStatusChangeEvent(1, 4);
    EXPECT_EQ(onText(1, 1, RecordingServices::kOwnId, 5, "bob", "uid", "(3d1)", 0), 0);
    EXPECT_EQ(onText(1, 2, 0, 5, "bob", "uid", "(2d1-3)(1d1+99)", 0), 0);
    EXPECT_EQ(onText(1, 3, 0, 6, "eve", "uid", "(1d1)", 0), 0);
    EXPECT_EQ(onText(1, 2, 0, 6, "eve", "uid", "(1001d1)(1d1)", 0), 0);
    EXPECT_EQ(onText(1, 2, 0, 6, "eve", "uid", "(1d1)", 1), 0);
    EXPECT_EQ(onText(1, 2, 0, 6, nullptr, nullptr, nullptr, 0), 0);
    host.sendResult = 1;
    EXPECT_EQ(onText(2, 2, 0, 6, "eve", "uid", "(1d1)", 0), 0);
    host.sendResult = 0;
    host.ownIdResult = 1;
    EXPECT_EQ(onText(3, 1, 0, 6, "eve", "uid", "(1d1)(1d1)", 0), 0);
    module.onConnectStatusChangeEvent(4, 4);
    module.shutdown();
    capture->restore();

    const std::string one = "[COLOR=#ff0000][B]1[/B][/COLOR]";
    const std::vector<Call> expected{
        {"ownId", 1, "", 0},
        {"private", 1, "This is your private dice rolling area.", RecordingServices::kOwnId},
        {"ownId", 1, "", 0},
        {"private", 1, "[B]{3D1}[/B] = [" + one + ", " + one + ", " + one + "] = 3", 5},
        // The sender's id stands in for the channel.
        {"channel", 1, "[B]{2D1}[/B] = [" + one + ", " + one + "] = 2 - 3 = -1", 5},
        {"channel", 1, "[B]{1D1}[/B] = [" + one + "] = 1 + 99 = 100", 5},
        {"server", 1, "[B]{1D1}[/B] = [" + one + "] = 1", 0},
        {"channel", 1, "[B]{1001D1}[/B] = not rolled: at most 1000 dice", 6},
        {"channel", 2, "[B]{1D1}[/B] = [" + one + "] = 1", 6},
        {"log/1/Plugin", 2, "Error requesting send text message to channel", 0},
        {"ownId", 3, "", 0},
        {"log/1/Plugin", 3, "Error querying own client id", 0},
        {"ownId", 4, "", 0},
        {"log/1/Plugin", 4, "Error querying client ID", 0},
    };
    EXPECT_EQ(host.calls, expected);

    const std::string trace = testing::readFile(tracePath);
    std::remove(tracePath.c_str());
    EXPECT_NE(trace.find("PLUGIN: offersConfigure\nPLUGIN: configure\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("RandomNumber Test: "), std::string::npos) << trace;
    // The module's lines and the host's own come out in the order written.
    EXPECT_NE(trace.find("] = 2 - 3 = -1<\nhost: channel\nMore!PLUGIN: onTextMessageEvent 1 2 5 bob (1d1+99) 0\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("PLUGIN: onTextMessageEvent 3 1 6 eve (1d1)(1d1) 0\npos: 1, is: 1 or 49\n"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find(">[B]{1D1}[/B] = [" + one + "] = 1<\nhost: ownId\nhost: log/1/Plugin\n"), std::string::npos)
        << trace;
}

// The generator is seeded from the clock as the module loads: the number
// its start-up draws is one that a generator seeded with a second of the
// load draws. (A wrong seed matches one load in a hundred by chance.)
TEST(EndToEndTest, TheModuleIsSeededFromTheClockAtLoad) {
    for (int load = 0; load < 3; ++load) {
        const std::string tracePath = testing::ownTempFile("seed.txt");
        std::string error;
        const std::time_t before = std::time(nullptr);
        const auto loaded = LoadedModule::open(TALORVEX_MODULE_PATH, error);
        const std::time_t after = std::time(nullptr);
        ASSERT_TRUE(loaded) << error;
        auto capture = StdoutRedirect::toFile(tracePath, error);
        ASSERT_TRUE(capture) << error;
        loaded->exports().init();
        capture->restore();
        std::vector<std::string> drawn;
        for (std::time_t second = before; second <= after; ++second) {
            DiceRandom seeded(static_cast<std::uint32_t>(second));
            drawn.push_back("RandomNumber Test: " + std::to_string(seeded.uniformInt(0, 99)) + "\n");
        }
        const std::string traced = testing::readFile(tracePath);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), traced), drawn.end()) << traced;
    }
}

// A module of the release (tools/check names it in TALORVEX_MODULE_UNDER_TEST)
// against the one this build made: loaded in the same second, both seed
// alike, and then every host call and every byte of the trace of a session
// agree, big dice and refusals included.
TEST(EndToEndTest, AReleasedModuleAnswersAsTheBuiltOne) {
    const char* released = std::getenv("TALORVEX_MODULE_UNDER_TEST");
    if (released == nullptr) {
        GTEST_SKIP() << "tools/check runs this with TALORVEX_MODULE_UNDER_TEST naming the release's module";
    }
    struct Session {
        std::vector<Call> calls;
        std::string trace;
    };
    const auto play = [](const PluginExports& module, const std::string& tracePath) {
        std::string error;
        auto capture = StdoutRedirect::toFile(tracePath, error);
        EXPECT_TRUE(capture) << error;
        RecordingServices host;
        module.setFunctionPointers(makeClientTable(host));
        module.init();
        module.onConnectStatusChangeEvent(1, 4);
        for (const char* message : {"(3d6+4)", "(1000d1000-7)(20d2)", "(2d2147483647)", "(1001d6)", "(1d99999999999)",
                                    "(d6)", "(1d6)(1d6)(1d6)"}) {
            module.onTextMessageEvent(1, 2, 0, 5, "bob", "uid", message, 0);
        }
        module.shutdown();
        capture->restore();
        Session session{host.calls, testing::readFile(tracePath)};
        std::remove(tracePath.c_str());
        return session;
    };
    const auto firstLine = [](const std::string& text) { return text.substr(0, text.find('\n')); };
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string error;
        const auto built = LoadedModule::open(TALORVEX_MODULE_PATH, error);
        ASSERT_TRUE(built) << error;
        const auto release = LoadedModule::open(released, error);
        ASSERT_TRUE(release) << error;
        const Session fromBuilt = play(built->exports(), testing::ownTempFile("built.txt"));
        const Session fromRelease = play(release->exports(), testing::ownTempFile("released.txt"));
        // The start-up draw shows the seed; loads either side of a second's
        // turn seed differently, and are tried again.
        if (firstLine(fromBuilt.trace) != firstLine(fromRelease.trace)) {
            continue;
        }
        EXPECT_EQ(fromRelease.calls, fromBuilt.calls);
        EXPECT_EQ(fromRelease.trace, fromBuilt.trace);
        EXPECT_GT(fromBuilt.trace.size(), 20000u) << "the session rolls big dice";
        return;
    }
    FAIL() << "the two modules never loaded within one second";
}

}  // namespace
}  // namespace talorvex::host
