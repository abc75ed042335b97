#include "dice/message_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/fake_host.h"
#include "tests/support/trace_capture.h"

namespace talorvex {
namespace {

using testing::HostCall;
using testing::HostCallKind;
using testing::RecordingHost;

constexpr ConnectionId kConnection = 0x100000001ull;
constexpr ClientId kSender = 42;

class MessageHandlerTest : public ::testing::Test {
protected:
    // Seed 1 after the start-up draw gives d6 faces 2, 5, 5, 5, 6.
    MessageHandlerTest() : random_(1) { random_.uniformInt(0, 99); }

    void send(std::uint16_t targetMode, const char* message, int ignoredFlag = 0) {
        const TextMessage event{kConnection, targetMode, 9, kSender, "alice", "uid", message, ignoredFlag};
        handleTextMessage(event, random_, host_, trace_.trace());
    }

    DiceRandom random_;
    RecordingHost host_;
    testing::TraceCapture trace_;
};

TEST_F(MessageHandlerTest, RepliesTheWayTheMessageCame) {
    send(kTargetChannel, "(1d6)");
    send(kTargetServer, "(1d6+1)");
    send(kTargetPrivate, "(1d6-1)");
    const std::vector<HostCall> expected{
        {HostCallKind::SendChannel, kConnection, "[B]{1D6}[/B] = [2] = 2", kSender},
        {HostCallKind::SendServer, kConnection, "[B]{1D6}[/B] = [5] = 5 + 1 = 6", 0},
        {HostCallKind::GetOwnClientId, kConnection, "", 7},
        {HostCallKind::SendPrivate, kConnection, "[B]{1D6}[/B] = [5] = 5 - 1 = 4", kSender},
    };
    EXPECT_EQ(host_.calls, expected) << host_;
}

TEST_F(MessageHandlerTest, LeavesAloneWhatIsNotADiceRequest) {
    const char* messages[] = {"", "hello (1d6)", " (1d6)", "(d6)", "(0d6)", "(2d0)", "(1d6", " (1001d6)"};
    for (const char* message : messages) {
        send(kTargetChannel, message);
    }
    EXPECT_TRUE(host_.calls.empty()) << host_;

    // Ignored, or no text at all: the notice line and nothing else.
    testing::TraceCapture trace;
    const TextMessage ignored{kConnection, kTargetChannel, 9, kSender, "alice", "uid", "(1d6)", 1};
    handleTextMessage(ignored, random_, host_, trace.trace());
    const TextMessage empty{kConnection, kTargetChannel, 9, kSender, "alice", "uid", nullptr, 0};
    handleTextMessage(empty, random_, host_, trace.trace());
    EXPECT_TRUE(host_.calls.empty()) << host_;
    EXPECT_EQ(trace.text(),
              "PLUGIN: onTextMessageEvent 4294967297 2 42 alice (1d6) 1\n"
              "PLUGIN: onTextMessageEvent 4294967297 2 42 alice  0\n");
}

TEST_F(MessageHandlerTest, UnknownTargetModesRollButSendNothing) {
    send(0, "(1d6)");
    send(4, "(1d6)(1d6)");
    EXPECT_TRUE(host_.calls.empty()) << host_;
    const std::string trace = trace_.text();
    EXPECT_NE(trace.find(">[B]{1D6}[/B] = [2] = 2<\n"), std::string::npos);
    EXPECT_NE(trace.find("More!"), std::string::npos) << "the continuation runs after an unknown mode";
}

TEST_F(MessageHandlerTest, BackToBackCommandsGetOneReplyEach) {
    send(kTargetChannel, "(1d6)(2d6+1)(1d6)");
    ASSERT_EQ(host_.calls.size(), 3u) << host_;
    EXPECT_EQ(host_.calls[1].text, "[B]{2D6}[/B] = [5, 5] = 10 + 1 = 11");
    const std::string trace = trace_.text();
    EXPECT_NE(trace.find("<\nMore!PLUGIN: onTextMessageEvent 4294967297 2 42 alice (2d6+1)(1d6) 0\n"),
              std::string::npos)
        << trace;
    EXPECT_NE(trace.find("More!PLUGIN: onTextMessageEvent 4294967297 2 42 alice (1d6) 0\n"), std::string::npos);
}

TEST_F(MessageHandlerTest, TextAfterACommandEndsTheMessage) {
    for (const char* message : {"(1d6) (2d8)", "(1d6)text(1d4)"}) {
        host_.calls.clear();
        send(kTargetChannel, message);
        EXPECT_EQ(host_.calls.size(), 1u) << message << "\n" << host_;
    }
    // A message that ends with its command's ")" ends with that reply's
    // trace: nothing is taken up after it, not even an empty rest.
    send(kTargetChannel, "(1d6)");
    const std::string trace = trace_.text();
    EXPECT_TRUE(trace.ends_with(">" + host_.calls.back().text + "<\n")) << trace;
}

TEST_F(MessageHandlerTest, RefusalsAreAnsweredTheWayTheMessageCameAndEndTheMessage) {
    send(kTargetChannel, "(1d6)(1001d6)(1d6)");
    send(kTargetServer, "(1d2147483648)");
    send(kTargetPrivate, "(1001d6)");
    const std::vector<HostCall> expected{
        {HostCallKind::SendChannel, kConnection, "[B]{1D6}[/B] = [2] = 2", kSender},
        {HostCallKind::SendChannel, kConnection, "[B]{1001D6}[/B] = not rolled: at most 1000 dice", kSender},
        {HostCallKind::SendServer, kConnection, "[B]not rolled[/B]: numbers stop at 2147483647", 0},
        {HostCallKind::GetOwnClientId, kConnection, "", 7},
        {HostCallKind::SendPrivate, kConnection, "[B]{1001D6}[/B] = not rolled: at most 1000 dice", kSender},
    };
    EXPECT_EQ(host_.calls, expected) << host_;
    EXPECT_NE(trace_.text().find("pos: 7, is: ) or 41\nRefused: 1001 dice asked for, at most 1000 are rolled\n"
                                 "PLUGIN: onTextMessageEvent"),
              std::string::npos)
        << trace_.text();
    // Nothing was drawn for the refusals: the next face is the second of the sequence.
    send(kTargetChannel, "(1d6)");
    EXPECT_EQ(host_.calls.back().text, "[B]{1D6}[/B] = [5] = 5");
}

// Host failures, for replies and refusals alike: a failed send is logged
// and the message goes on; a failed own-id query ends the whole message.
TEST_F(MessageHandlerTest, HostFailuresAreLoggedOnTheMessagesPath) {
    struct Case {
        std::uint16_t targetMode;
        const char* message;
        bool failSends, failOwnId;
        std::vector<HostCall> expected;
    };
    const std::string two = "[B]{1D6}[/B] = [2] = 2";
    const std::string refusal = "[B]{1001D6}[/B] = not rolled: at most 1000 dice";
    const HostCall channelLog{HostCallKind::Log, kConnection, "Error requesting send text message to channel", 0};
    const HostCall privateLog{HostCallKind::Log, kConnection, "Error requesting send text message", 0};
    const HostCall ownIdFailed{HostCallKind::GetOwnClientId, kConnection, "", 0};
    const HostCall ownIdLog{HostCallKind::Log, kConnection, "Error querying own client id", 0};
    const Case cases[] = {
        {kTargetChannel,
         "(1d6)(1d1)",
         true,
         false,
         {{HostCallKind::SendChannel, kConnection, two, kSender},
          channelLog,
          {HostCallKind::SendChannel, kConnection, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1", kSender},
          channelLog}},
        // The server's failure has the channel's text.
        {kTargetServer, "(1001d6)", true, false, {{HostCallKind::SendServer, kConnection, refusal, 0}, channelLog}},
        {kTargetPrivate,
         "(1d1)",
         true,
         false,
         {{HostCallKind::GetOwnClientId, kConnection, "", 7},
          {HostCallKind::SendPrivate, kConnection, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1", kSender},
          privateLog}},
        {kTargetPrivate, "(1d6)(1d6)", false, true, {ownIdFailed, ownIdLog}},
        // Without a failure, each command of a private message is answered.
        {kTargetPrivate,
         "(1d6)(1d1)",
         false,
         false,
         {{HostCallKind::GetOwnClientId, kConnection, "", 7},
          {HostCallKind::SendPrivate, kConnection, two, kSender},
          {HostCallKind::GetOwnClientId, kConnection, "", 7},
          {HostCallKind::SendPrivate, kConnection, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1", kSender}}},
        {kTargetPrivate, "(1001d6)", false, true, {ownIdFailed, ownIdLog}},
    };
    for (const Case& c : cases) {
        random_ = DiceRandom(1);
        random_.uniformInt(0, 99);
        host_.calls.clear();
        host_.failSends = c.failSends;
        host_.failOwnId = c.failOwnId;
        testing::TraceCapture trace;
        const TextMessage event{kConnection, c.targetMode, 9, kSender, "alice", "uid", c.message, 0};
        handleTextMessage(event, random_, host_, trace.trace());
        EXPECT_EQ(host_.calls, c.expected) << c.message << "\n" << host_;
        if (c.failOwnId) {
            EXPECT_EQ(trace.text().find("More!"), std::string::npos) << c.message;
        }
    }
}

TEST_F(MessageHandlerTest, NullNameIsTracedAsEmpty) {
    const TextMessage event{kConnection, kTargetChannel, 9, kSender, nullptr, nullptr, "x", 0};
    handleTextMessage(event, random_, host_, trace_.trace());
    EXPECT_EQ(trace_.text(), "PLUGIN: onTextMessageEvent 4294967297 2 42  x 0\n");
}

TEST_F(MessageHandlerTest, TheTwentyFirstCommandOfAMessageIsNotTakenUp) {
    std::string message;
    for (int i = 0; i < 21; ++i) {
        message += "(1d6)";
    }
    send(kTargetChannel, message.c_str());
    EXPECT_EQ(host_.calls.size(), 20u) << host_;
    const std::string trace = trace_.text();
    EXPECT_TRUE(trace.ends_with("<\nNot taken up: at most 20 commands of one message are answered\n")) << trace;
    EXPECT_EQ(trace.find("More!PLUGIN: onTextMessageEvent 4294967297 2 42 alice (1d6) 0\n"), std::string::npos)
        << "the 21st command is not traced as taken up";

    // Nothing was drawn past the 20th die: the next roll gets the 21st word.
    DiceRandom reference(1);
    reference.uniformInt(0, 99);
    for (int i = 0; i < 20; ++i) {
        reference.uniformInt(1, 6);
    }
    EXPECT_EQ(random_.nextWord(), reference.nextWord());
}

TEST_F(MessageHandlerTest, RepliesToOneMessageStopAtTheirByteBudget) {
    // One-sided dice: every face is a red 1, so each reply's length is known.
    // 33025 + 32511 bytes are exactly the budget; one byte more is past it.
    struct Case {
        const char* message;
        std::vector<std::size_t> sentSizes;
    };
    // A total of one more digit makes the second reply 32512 bytes: one byte
    // past the budget.
    for (const Case& c : {Case{"(1000d1)(984d1+10000)(1d1)", {33025, 32511}}, Case{"(1000d1)(984d1+99016)", {33025}},
                          Case{"(1000d1)(984d1+100000)", {33025}}, Case{"(1000d1)(1000d1)(1000d1)", {33025}},
                          // A refusal's short answer is a reply too: past the budget it is not sent.
                          Case{"(1000d1)(984d1+10000)(1001d6)", {33025, 32511}},
                          Case{"(1000d1)(984d1+10000)(1d99999999999)", {33025, 32511}}}) {
        host_.calls.clear();
        testing::TraceCapture trace;
        const TextMessage event{kConnection, kTargetChannel, 9, kSender, "alice", "uid", c.message, 0};
        handleTextMessage(event, random_, host_, trace.trace());
        std::vector<std::size_t> sizes;
        for (const HostCall& call : host_.calls) {
            sizes.push_back(call.text.size());
        }
        EXPECT_EQ(sizes, c.sentSizes) << c.message;
        EXPECT_TRUE(trace.text().ends_with("\nNot taken up: the replies to one message stop at 65536 bytes\n"))
            << c.message;
    }
}

// The whole trace of a message, line by line: every line the handler, the
// scanner and the roller write, in order.
TEST_F(MessageHandlerTest, TracesAMessageWhole) {
    send(kTargetChannel, "(2d6-1)(1d1)x");
    EXPECT_EQ(trace_.text(),
              "PLUGIN: onTextMessageEvent 4294967297 2 42 alice (2d6-1)(1d1)x 0\n"
              "pos: 1, is: 2 or 50\n"
              "Found a number: 2, CurrentNumber: 0\n"
              "After adding: 2\n"
              "pos: 2, is: d or 100\n"
              "Found a D\n"
              "pos: 3, is: 6 or 54\n"
              "Found a number: 6, CurrentNumber: 0\n"
              "After adding: 6\n"
              "pos: 4, is: - or 45\n"
              "pos: 5, is: 1 or 49\n"
              "Found a number: 1, CurrentNumber: 0\n"
              "After adding: 1\n"
              "pos: 6, is: ) or 41\n"
              "Dice: 2 D 6 -1\n"
              "2, 2\n"
              "5, 7\n"
              "ResultsSize: 36\n"
              ">[B]{2D6}[/B] = [2, 5] = 7 - 1 = 6<\n"
              "More!PLUGIN: onTextMessageEvent 4294967297 2 42 alice (1d1)x 0\n"
              "pos: 1, is: 1 or 49\n"
              "Found a number: 1, CurrentNumber: 0\n"
              "After adding: 1\n"
              "pos: 2, is: d or 100\n"
              "Found a D\n"
              "pos: 3, is: 1 or 49\n"
              "Found a number: 1, CurrentNumber: 0\n"
              "After adding: 1\n"
              "pos: 4, is: ) or 41\n"
              "Dice: 1 D 1 0\n"
              "1, 1\n"
              "ResultsSize: 57\n"
              ">[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1<\n"
              "More!PLUGIN: onTextMessageEvent 4294967297 2 42 alice x 0\n");
}

// A reply longer than the trace's buffer, and a message longer still, reach
// the trace whole, in order with the rest.
TEST_F(MessageHandlerTest, TracesAMessageLongerThanTheTraceBufferWhole) {
    const std::string tail(9000, 'x');
    const std::string message = "(300d1)" + tail;
    send(kTargetServer, message.c_str());

    std::string reply = "[B]{300D1}[/B] = [";
    for (int die = 1; die <= 300; ++die) {
        reply += die == 1 ? "" : ", ";
        reply += "[COLOR=#ff0000][B]1[/B][/COLOR]";
    }
    reply += "] = 300";
    ASSERT_GT(reply.size(), 8192u);
    // From the roll on, the trace is known to the byte: each die with the
    // running sum, the estimate (27 from the scan, and 2 + 30 for each marked
    // face), the reply, and the rest of the message.
    std::string rolled = "pos: 6, is: ) or 41\nDice: 300 D 1 0\n";
    for (int sum = 1; sum <= 300; ++sum) {
        rolled += "1, " + std::to_string(sum) + "\n";
    }
    rolled +=
        "ResultsSize: 9627\n>" + reply + "<\nMore!PLUGIN: onTextMessageEvent 4294967297 3 42 alice " + tail + " 0\n";
    const std::string trace = trace_.text();
    EXPECT_TRUE(trace.starts_with("PLUGIN: onTextMessageEvent 4294967297 3 42 alice " + message + " 0\npos: 1, "));
    EXPECT_TRUE(trace.ends_with(rolled))
        << "first difference at byte "
        << std::mismatch(trace.rbegin(), trace.rend(), rolled.rbegin(), rolled.rend()).first - trace.rbegin()
        << " from the end";
}

TEST_F(MessageHandlerTest, ALongChainCostsWorkAndTraceInProportionToItsLength) {
    std::string message;
    for (int i = 0; i < 20000; ++i) {
        message += "(1d1)";
    }
    send(kTargetChannel, message.c_str());
    EXPECT_EQ(host_.calls.size(), 20u);
    // The first 20 trace lines repeat what is left of the message; nothing else does.
    EXPECT_LT(trace_.text().size(), 21 * message.size());
}

}  // namespace
}  // namespace talorvex
