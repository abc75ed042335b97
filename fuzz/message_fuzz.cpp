// The whole message handler with the tests' recording host. The first byte chooses
// the target mode, the ignore flag and which host calls fail; the rest is
// the message. Beyond not crashing, everything sent must be a correct reply.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "dice/limits.h"
#include "dice/message_handler.h"
#include "stats/reply_reader.h"
#include "tests/support/fake_host.h"

namespace {

using namespace talorvex;

using testing::HostCall;
using testing::HostCallKind;
using testing::RecordingHost;

// Whether the recording host answered this call with a failure.
bool failed(const RecordingHost& host, const HostCall& call) {
    // The three send kinds fail together under failSends and the own-id query under failOwnId,
    // while a log call never fails.
    switch (call.kind) {
    case HostCallKind::SendPrivate:
    case HostCallKind::SendChannel:
    case HostCallKind::SendServer: return host.failSends;
    case HostCallKind::GetOwnClientId: return host.failOwnId;
    case HostCallKind::Log: return false;
    }
    // Reached only for a kind outside the listed enumerators.
    return false;
}

[[noreturn]] void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "invariant broken: %s\n  in: %s\n", what, text.c_str());
    std::abort();
}

// A refused command's answer: no faces, only what was asked and the limit.
bool isRefusal(const std::string& text) {
    // Matches a whole reply against the two refusal forms: the dice-count refusal that echoes
    // count and sides, or the number-size refusal. Both limits are spelled into the pattern from
    // dice/limits.h, and the pattern is compiled once.
    static const std::regex refusal(R"(\[B\]\{[0-9]+D[0-9]+\}\[/B\] = not rolled: at most )" +
                                    std::to_string(kMaxDiceCount) + R"( dice|)" +
                                    R"(\[B\]not rolled\[/B\]: numbers stop at )" + std::to_string(kLargestNumber));
    return std::regex_match(text, refusal);
}

void checkReply(const std::string& text) {
    const auto reply = stats::readReply(text);
    if (!reply) {
        fail("the reply does not read back", text);
    }
    // Every die of the head must be listed: {3D6} needs exactly three faces, whatever their
    // values.
    if (reply->count != static_cast<std::int64_t>(reply->faces.size())) {
        fail("the head's count differs from the number of faces", text);
    }
    std::int64_t sum = 0;
    for (const stats::ReadFace& face : reply->faces) {
        if (face.value < 1 || face.value > reply->sides) {
            fail("a face lies outside 1..sides", text);
        }
        // The 1 test comes first, so on a one-sided die, where 1 is also sides, the face must be
        // red.
        const stats::FaceMark expected = face.value == 1              ? stats::FaceMark::Red
                                         : face.value == reply->sides ? stats::FaceMark::Green
                                                                      : stats::FaceMark::None;
        if (face.mark != expected) {
            fail("a face is marked wrongly", text);
        }
        sum += face.value;
    }
    if (sum != reply->sum) {
        fail("the sum is wrong", text);
    }
    // The modifier is read without its sign: faces 1, 4 and 6 with -4 give 11 - 4 = 7.
    const std::int64_t total =
        reply->hasModifier ? (reply->modifierNegative ? sum - reply->modifier : sum + reply->modifier) : sum;
    // A modifier shown as 0 fails too, since a zero modifier is left out of the reply.
    if (reply->total != total || (reply->hasModifier && reply->modifier == 0)) {
        fail("the total is wrong", text);
    }
}

std::FILE* traceSink() {
    // Opened once for the whole run, so every trace line is formatted and then thrown away.
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // Bits 0 to 2 give the target mode, bit 3 the ignore flag, bit 4 failing sends and bit 5
    // failing own-id queries; the whole byte also seeds the dice.
    const std::uint8_t control = data[0];
    std::string message(reinterpret_cast<const char*>(data + 1), size - 1);
    // The handler sees a C string, so the checks below are cut to the same text, ending at the
    // first zero byte.
    message = message.substr(0, message.find('\0'));

    RecordingHost host;
    host.failSends = (control & 0x10) != 0;
    host.failOwnId = (control & 0x20) != 0;
    TextMessage event;
    event.connectionId = 1;
    event.targetMode = static_cast<std::uint16_t>(control & 0x07);  // 0..7: the three known modes and others
    event.fromId = 2;
    event.fromName = "fuzz";
    event.fromUniqueId = "uid";
    event.message = message.c_str();
    event.ignoredFlag = (control & 0x08) != 0 ? 1 : 0;
    DiceRandom random(control);
    TraceBuffer lines(traceSink());
    // lines flushes into the sink when it is destroyed at the end of this call.
    handleTextMessage(event, random, host, Trace(lines));

    // Such a message must leave the host untouched, without even a log line or an own-id query.
    if ((event.ignoredFlag != 0 || !message.starts_with("(")) && !host.calls.empty()) {
        fail("a message that is no dice request reached the host", message);
    }
    std::size_t replies = 0;
    std::size_t replyBytes = 0;
    for (std::size_t i = 0; i < host.calls.size(); ++i) {
        const HostCall& call = host.calls[i];
        // loggedNext says the following call is a log line; the checks below require that exactly
        // when the current call failed.
        const bool loggedNext = i + 1 < host.calls.size() && host.calls[i + 1].kind == HostCallKind::Log;
        switch (call.kind) {
        case HostCallKind::SendPrivate:
        case HostCallKind::SendChannel:
        case HostCallKind::SendServer:
            ++replies;
            replyBytes += call.text.size();
            if (isRefusal(call.text)) {
                // Only a complete command is refused: one closed by a ")".
                if (message.find(')') == std::string::npos) {
                    fail("a refusal for a message without a \")\"", message);
                }
                // A refusal ends the message: nothing is sent after it.
                if (i + 1 + (loggedNext ? 1 : 0) != host.calls.size()) {
                    fail("something was sent after a refusal", message);
                }
            } else {
                checkReply(call.text);
            }
            if (loggedNext != failed(host, call)) {
                fail("a send's failure and the log lines do not match", message);
            }
            break;
        case HostCallKind::GetOwnClientId:
            // A failed own-id query must be followed by its log line and nothing else.
            if (failed(host, call) && (i + 2 != host.calls.size() || !loggedNext)) {
                fail("a failed own-id query is not the end with one log line", message);
            }
            break;
        case HostCallKind::Log:
            // Every log line must directly follow a call the host failed.
            if (i == 0 || !failed(host, host.calls[i - 1])) {
                fail("a log line without a failure before it", message);
            }
            break;
        }
    }
    // Each reply needs an opening parenthesis of its own, so a message with a single "(" gets at
    // most one reply whatever follows.
    std::size_t parentheses = 0;
    for (const char c : message) {
        parentheses += c == '(' ? 1 : 0;
    }
    if (replies > parentheses) {
        fail("more replies than opening parentheses", message);
    }
    // The first reply is always sent, whatever its size.
    if (replies > 1 && replyBytes > kMaxReplyBytesPerMessage) {
        fail("the replies to one message pass their byte budget", message);
    }
    // The count limit holds even when small replies stay within the byte budget.
    if (replies > static_cast<std::size_t>(kMaxRepliesPerMessage)) {
        fail("more replies than one message may get", message);
    }
    return 0;
}
