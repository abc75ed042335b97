#include "dice/message_handler.h"

#include <string>
#include <string_view>

#include "dice/fixed_texts.h"
#include "dice/limits.h"
#include "dice/refusal.h"
#include "dice/roll.h"
#include "dice/scanner.h"

namespace talorvex {

namespace {

const char* orEmpty(const char* text) noexcept { return text != nullptr ? text : ""; }

// Sends the reply by the message's own path. Returns false when the handling
// of the whole message must end here.
bool routeReply(const TextMessage& event, const std::string& reply, HostApi& host) {
    switch (event.targetMode) {
    case kTargetPrivate: {
        // The own id only gates the reply: a user's own private command is
        // answered like anybody else's.
        ClientId myID = 0;
        if (host.getOwnClientId(event.connectionId, &myID) != 0) {
            host.log(fixed_texts::kOwnIdNotKnown, event.connectionId);
            return false;
        }
        if (host.sendPrivateText(event.connectionId, reply.c_str(), event.fromId) != 0) {
            host.log(fixed_texts::kPrivateSendFailed, event.connectionId);
        }
        return true;
    }
    case kTargetChannel:
        // The module knows no channel id of its own: the channel argument
        // carries the sender's id, widened.
        if (host.sendChannelText(event.connectionId, reply.c_str(), std::uint64_t{event.fromId}) != 0) {
            host.log(fixed_texts::kChannelSendFailed, event.connectionId);
        }
        return true;
    case kTargetServer:
        if (host.sendServerText(event.connectionId, reply.c_str()) != 0) {
            host.log(fixed_texts::kServerSendFailed, event.connectionId);
        }
        [[fallthrough]];
    default: return true;
    }
}

}  // namespace

void handleTextMessage(const TextMessage& event, DiceRandom& random, HostApi& host, const Trace& trace) {
    const std::string_view fromName = orEmpty(event.fromName);
    const char* text = orEmpty(event.message);

    // Each back-to-back command is handled as if it had arrived as a message
    // of its own; a loop rather than recursion keeps a long chain of them
    // from exhausting the host's stack.
    std::size_t replyBytes = 0;
    for (int replies = 0;; ++replies) {
        if (replies == kMaxRepliesPerMessage) {
            trace.write("Not taken up: at most ", kMaxRepliesPerMessage, " commands of one message are answered\n");
            return;
        }
        if (replies != 0) {
            trace.write(fixed_texts::kMoreCommands);
        }
        trace.write("PLUGIN: onTextMessageEvent ", event.connectionId, " ", event.targetMode, " ", event.fromId, " ",
                    fromName, " ", std::string_view(text), " ", event.ignoredFlag, "\n");
        if (event.ignoredFlag != 0 || text[0] != '(') {
            return;
        }
        const ScanResult scan = scanDiceCommand(text, trace);
        if (scan.outcome == ScanOutcome::NoCommand) {
            return;
        }
        // Nothing is rolled for a refusal, but the asker learns why; the
        // rest of the message is not taken up. Its answer is a message the
        // client sends like any reply, so it counts against the same budget.
        const bool refused = scan.outcome == ScanOutcome::Refused;
        const std::string reply = refused ? refusalAnswer(scan.refusal, scan.command)
                                          : formatReply(scan.command, rollDice(scan.command, random, trace), trace);
        if (replies != 0 && reply.size() > kMaxReplyBytesPerMessage - replyBytes) {
            trace.write("Not taken up: the replies to one message stop at ", kMaxReplyBytesPerMessage, " bytes\n");
            return;
        }
        replyBytes += reply.size();
        if (!routeReply(event, reply, host) || refused) {
            return;
        }
        const char* rest = text + scan.command.endPosition + 1;
        if (*rest == '\0') {
            return;
        }
        text = rest;
    }
}

}  // namespace talorvex
