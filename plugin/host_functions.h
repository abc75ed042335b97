// The host's table of services as it arrives, by value, in
// ts3plugin_setFunctionPointers: kHostFunctionCount pointer-sized entries, of
// which the module calls the five at the positions below; the rest travel
// along unread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/host_protocol.h"

namespace talorvex {

// The table's length in pointer-sized entries; the struct's padding arrays are sized from it so
// that the struct spans exactly this many.
inline constexpr std::size_t kHostFunctionCount = 171;
// Positions are zero-based entry indices. The three send functions sit at 49, 50 and 51, so their
// fields follow one another with no padding array between them.
inline constexpr std::size_t kHostLogPosition = 5;
inline constexpr std::size_t kHostSendPrivateTextPosition = 49;
inline constexpr std::size_t kHostSendChannelTextPosition = 50;
inline constexpr std::size_t kHostSendServerTextPosition = 51;
inline constexpr std::size_t kHostGetOwnClientIdPosition = 64;

}  // namespace talorvex

extern "C" {

using TalorvexHostLog = unsigned int (*)(const char* message, int level, const char* channel, std::uint64_t logId);
using TalorvexHostSendPrivateText = unsigned int (*)(std::uint64_t connectionId, const char* text,
                                                     std::uint16_t recipient, const char* returnCode);
using TalorvexHostSendChannelText = unsigned int (*)(std::uint64_t connectionId, const char* text,
                                                     std::uint64_t channel, const char* returnCode);
using TalorvexHostSendServerText = unsigned int (*)(std::uint64_t connectionId, const char* text,
                                                    const char* returnCode);
using TalorvexHostGetOwnClientId = unsigned int (*)(std::uint64_t connectionId, std::uint16_t* myID);
// An entry the module never calls; only its size matters here.
using TalorvexHostUnused = void (*)();

// Each used entry follows an array of unused ones that fills the gap from the previous used entry:
// 5 before hostLog (0 to 4), 49 − 5 − 1 = 43 (6 to 48), 64 − 51 − 1 = 12 (52 to 63), and 171 − 64
// − 1 = 106 after hostGetOwnClientId (65 to 170), for 171 in all.
struct HostFunctions {
    TalorvexHostUnused beforeLog[talorvex::kHostLogPosition];
    TalorvexHostLog hostLog;
    TalorvexHostUnused beforeSendPrivateText[talorvex::kHostSendPrivateTextPosition - talorvex::kHostLogPosition - 1];
    TalorvexHostSendPrivateText hostSendPrivateText;
    TalorvexHostSendChannelText hostSendChannelText;
    TalorvexHostSendServerText hostSendServerText;
    TalorvexHostUnused
        beforeGetOwnClientId[talorvex::kHostGetOwnClientIdPosition - talorvex::kHostSendServerTextPosition - 1];
    TalorvexHostGetOwnClientId hostGetOwnClientId;
    TalorvexHostUnused afterGetOwnClientId[talorvex::kHostFunctionCount - talorvex::kHostGetOwnClientIdPosition - 1];
};

}  // extern "C"

namespace talorvex {

// The build fails if the struct's size, or any used entry's offset, differs from its position
// times the pointer size. Changing a position constant without the layout matching would trigger
// this.
static_assert(sizeof(HostFunctions) == kHostFunctionCount * sizeof(void*));
static_assert(offsetof(HostFunctions, hostLog) == kHostLogPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostSendPrivateText) == kHostSendPrivateTextPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostSendChannelText) == kHostSendChannelTextPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostSendServerText) == kHostSendServerTextPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostGetOwnClientId) == kHostGetOwnClientIdPosition * sizeof(void*));

}  // namespace talorvex
