// A /stats run against a scripted module, its screen a file: the module's
// replies scripted message by message, and what reached the screen read
// back. Shared by the tests of the run and of Ctrl-C stopping it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "chat/stats_run.h"
#include "tests/support/own_temp_file.h"

namespace talorvex::chat {

inline ::testing::AssertionResult holds(const std::string& text, const std::string& part) {
    if (text.find(part) != std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << part << "\" is not in:\n" << text;
}

inline ::testing::AssertionResult lacks(const std::string& text, const std::string& part) {
    if (text.find(part) == std::string::npos) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "\"" << part << "\" is in:\n" << text;
}

// A die of (1d6) showing face, as the module writes its reply.
inline std::string oneDieReply(int face) {
    return "[B]{1D6}[/B] = [" + std::to_string(face) + "] = " + std::to_string(face);
}

// The module, scripted: the replies to the n-th message sent (from 1); by
// default one fair-looking reply each time.
class ScriptedModule final : public StatsSession {
public:
    std::function<std::vector<std::string>(long)> repliesTo = [](long n) {
        return std::vector<std::string>{oneDieReply(static_cast<int>(n % 4) + 2)};
    };
    std::function<void(long)> whenSent = [](long) {};
    std::vector<std::string> shown;
    long sent = 0;

    std::string command = "(1d6)";

    void sendCollected(const std::string& text, stats::ReplyCollector& collector) override {
        EXPECT_EQ(text, command);
        whenSent(++sent);
        for (const std::string& reply : repliesTo(sent)) {
            collector.take(reply);
        }
    }
    void showModuleReply(const std::string& text) override { shown.push_back(text); }
};

// The screen is a file: what is on disk is what a reader of the terminal or
// pipe would have seen by then.
class StatsRunTest : public ::testing::Test {
protected:
    StatsRunTest() : path_(testing::ownTempFile("screen")), out_(std::fopen(path_.c_str(), "wb")) {}
    ~StatsRunTest() override { std::fclose(out_); }

    StatsOutcome run(long rolls, bool render = false, InterruptWatch* interrupts = nullptr,
                     TracePause* tracePause = nullptr) {
        return runStats(module_, StatsScreen{out_, render, interrupts, tracePause},
                        stats::StatsRequest{"(1d6)", rolls});
    }
    std::string seen() const { return testing::readFile(path_); }

    ScriptedModule module_;
    std::string path_;
    std::FILE* out_;
};

}  // namespace talorvex::chat
