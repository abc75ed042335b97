// Answers the dice commands in one chat message, each reply going back the
// way the message came: privately to the sender, to the channel, or to the
// server. Commands written back to back, "(1d6)(2d8)", get one reply each,
// up to kMaxRepliesPerMessage replies and kMaxReplyBytesPerMessage bytes of
// reply text; anything else after a command ends the
// message's handling. A refused command gets a short answer saying why, and
// ends the message too.
#pragma once

#include <cstdint>

#include "dice/host_api.h"
#include "dice/trace.h"
#include "random/dice_random.h"

namespace talorvex {

// One text message event as the host delivers it. A null text counts as
// empty.
struct TextMessage {
    ConnectionId connectionId = 0;
    std::uint16_t targetMode = 0;
    ClientId toId = 0;
    ClientId fromId = 0;
    const char* fromName = nullptr;
    const char* fromUniqueId = nullptr;
    const char* message = nullptr;
    int ignoredFlag = 0;
};

void handleTextMessage(const TextMessage& event, DiceRandom& random, HostApi& host, const Trace& trace);

}  // namespace talorvex
