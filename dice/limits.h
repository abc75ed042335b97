// What one chat message may ask of the user's client. Any participant of the
// chat can send a message, and the module answers in the user's name with the
// user's memory and time, so each message's work stays bounded.
#pragma once

#include <cstdint>

namespace talorvex {

// Dice drawn, traced and listed for one command. It matches what other chat
// dice rollers allow.
inline constexpr std::int32_t kMaxDiceCount = 1000;

// Replies to one message of back-to-back commands: each is a message the
// user's own client sends to the server, and servers punish floods of them.
// With it, the work and trace of a message grow only with its length.
inline constexpr int kMaxRepliesPerMessage = 20;

// The largest number a command may hold: counts, sides and modifiers are
// kept in 32 signed bits.
inline constexpr std::int32_t kLargestNumber = 2147483647;

}  // namespace talorvex
