// What one chat message may ask of the user's client. Any participant of the
// chat can send a message, and the module answers in the user's name with the
// user's memory and time, so each message's work stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talorvex {

// Dice drawn, traced and listed for one command. It matches what other chat
// dice rollers allow.
inline constexpr std::int32_t kMaxDiceCount = 1000;

// Replies to one message of back-to-back commands: each is a message the
// user's own client sends to the server, and servers punish floods of them.
// With it, the work and trace of a message grow only with its length.
inline constexpr int kMaxRepliesPerMessage = 20;

// Reply text sent for one message, in bytes. The count alone does not bound
// it: twenty "(1000d1)" would make the client send 660 KB. The first reply
// always goes out (kMaxDiceCount keeps one under 34 KB); a later one that
// would pass the budget is not sent, and the message ends there.
inline constexpr std::size_t kMaxReplyBytesPerMessage = 64 * 1024;

// The largest number a command may hold: counts, sides and modifiers are
// kept in 32 signed bits.
inline constexpr std::int32_t kLargestNumber = 2147483647;

}  // namespace talorvex
