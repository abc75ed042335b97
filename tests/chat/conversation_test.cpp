// The conversation's order of things, with a scripted reader, a trace that
// records when it is caught up, and a session that records what it is
// handed: before every prompt the screen is brought up to date, each line
// is handed on once, and a failed write or the person leaving ends it.
#include "chat/conversation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/own_temp_file.h"

#if !defined(_WIN32)
#include "host/posix_calls.h"
#include "tests/support/replaced_call.h"
#endif

namespace talorvex::chat {
namespace {

std::vector<std::string> g_events;

class ScriptedReader final : public LineReader {
public:
    ScriptedReader(std::vector<std::pair<Read, std::string>> reads, bool typedLinesShown)
        : reads_(std::move(reads)), typedLinesShown_(typedLinesShown) {}

    Read read(const std::string& prompt, std::string& line) override {
        g_events.push_back("prompt " + prompt);
        if (next_ == reads_.size()) {
            return Read::End;
        }
        line = reads_[next_].second;
        return reads_[next_++].first;
    }
    bool typedLinesShown() const override { return typedLinesShown_; }

private:
    std::vector<std::pair<Read, std::string>> reads_;
    std::size_t next_ = 0;
    bool typedLinesShown_;
};

class RecordingTrace final : public ShownTrace {
public:
    void catchUp() override { g_events.push_back("trace caught up"); }
};

// A session that leaves on /quit, and whose writes fail once failAfter
// lines were handed to it.
ConversationPartner recordingPartner(int failAfter = -1) {
    return {[] { return std::string("you> "); },
            [](const std::string& line, bool echo) {
                g_events.push_back("line " + line + (echo ? ", shown by the session" : ""));
                return line != "/quit";
            },
            [failAfter] {
                const auto handed = std::count_if(g_events.begin(), g_events.end(),
                                                  [](const std::string& event) { return event.starts_with("line "); });
                return handed == failAfter;
            }};
}

class ConversationTest : public ::testing::Test {
protected:
    ConversationTest() : out_(testing::ownTempStream()) { g_events.clear(); }
    ~ConversationTest() override { std::fclose(out_); }

    std::string shown() {
        std::fflush(out_);
        std::rewind(out_);
        std::string text;
        for (int c; (c = std::fgetc(out_)) != EOF;) {
            text += static_cast<char>(c);
        }
        return text;
    }

    std::FILE* out_;
    RecordingTrace trace_;
};

using Read = LineReader::Read;

TEST_F(ConversationTest, TheTraceIsCaughtUpBeforeEveryPromptAndEachLineHandedOnOnce) {
    ScriptedReader reader({{Read::Line, "(1d6)"}, {Read::Dropped, "(2d6"}, {Read::Line, "/quit"}, {Read::Line, "x"}},
                          true);
    EXPECT_TRUE(converse(reader, recordingPartner(), ConversationScreen{out_, false, true, &trace_}));
    const std::vector<std::string> expected{"trace caught up", "prompt you> ", "line (1d6)",
                                            "trace caught up", "prompt you> ",  // the line dropped by Ctrl-C
                                            "trace caught up", "prompt you> ", "line /quit"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(ConversationTest, AFailedWriteEndsTheConversationAtOnce) {
    ScriptedReader reader({{Read::Line, "a"}, {Read::Line, "b"}, {Read::Line, "c"}}, false);
    EXPECT_FALSE(converse(reader, recordingPartner(2), ConversationScreen{out_, false, false, nullptr}));
    const std::vector<std::string> expected{"prompt you> ", "line a, shown by the session", "prompt you> ",
                                            "line b, shown by the session"};
    EXPECT_EQ(g_events, expected);
}

// Ctrl-D at a terminal: the shell's prompt that follows starts on a line of
// its own. Input that is no person's ends without one.
TEST_F(ConversationTest, TheEndOfTypedInputEndsTheLine) {
    for (const bool terminalIn : {true, false}) {
        std::FILE* out = testing::ownTempStream();
        ScriptedReader reader({{Read::Line, "a"}}, true);
        EXPECT_TRUE(converse(reader, recordingPartner(), ConversationScreen{out, terminalIn, true, nullptr}));
        EXPECT_EQ(std::ftell(out), terminalIn ? 1 : 0) << terminalIn;
        std::fclose(out);
    }
}

#if !defined(_WIN32)
// The transcript piped to the terminal the person types at (`| tee log`):
// the prompt waits until the pipe's reader has taken it, after the trace.
TEST_F(ConversationTest, ATranscriptPipedToTheTerminalIsReadBeforeThePrompt) {
    using Calls = host::PosixCalls;
    const testing::ReplacedCall<Calls, int (*)(int, struct stat*)> fstat(
        host::posixCalls(), &Calls::fstat, +[](int, struct stat* status) {
            *status = {};
            status->st_mode = S_IFIFO | 0600;
            return 0;
        });
    const testing::ReplacedCall<Calls, int (*)(int, int*)> unread(
        host::posixCalls(), &Calls::unreadBytes, +[](int, int* count) {
            *count = 0;
            return 0;
        });
    const testing::ReplacedCall<Calls, void (*)(std::chrono::milliseconds)> sleep(
        host::posixCalls(), &Calls::sleep, +[](std::chrono::milliseconds) { g_events.push_back("pipe read"); });
    ScriptedReader reader({{Read::Line, "a"}}, true);
    EXPECT_TRUE(converse(reader, recordingPartner(), ConversationScreen{out_, true, false, &trace_}));
    const std::vector<std::string> expected{"trace caught up", "pipe read", "prompt you> ", "line a",
                                            "trace caught up", "pipe read", "prompt you> "};
    EXPECT_EQ(g_events, expected);
}
#endif

}  // namespace
}  // namespace talorvex::chat
