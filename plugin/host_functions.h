// The host's table of services as it arrives in
// ts3plugin_setFunctionPointers: 171 pointer-sized entries, passed by value.
// The module calls five of them; the rest travel along unread.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

using TalorvexHostLog = unsigned int (*)(const char* message, int level, const char* channel, std::uint64_t logId);
using TalorvexHostSendPrivateText = unsigned int (*)(std::uint64_t connectionId, const char* text,
                                                     std::uint16_t recipient, const char* returnCode);
using TalorvexHostSendChannelText = unsigned int (*)(std::uint64_t connectionId, const char* text,
                                                     std::uint64_t channel, const char* returnCode);
using TalorvexHostSendServerText = unsigned int (*)(std::uint64_t connectionId, const char* text,
                                                    const char* returnCode);
using TalorvexHostGetOwnClientId = unsigned int (*)(std::uint64_t connectionId, std::uint16_t* ownId);
// An entry the module never calls; only its size matters here.
using TalorvexHostUnused = void (*)();

struct HostFunctions {
    TalorvexHostUnused unused0to4[5];
    TalorvexHostLog hostLog;  // 5
    TalorvexHostUnused unused6to48[43];
    TalorvexHostSendPrivateText hostSendPrivateText;  // 49
    TalorvexHostSendChannelText hostSendChannelText;  // 50
    TalorvexHostSendServerText hostSendServerText;    // 51
    TalorvexHostUnused unused52to63[12];
    TalorvexHostGetOwnClientId hostGetOwnClientId;  // 64
    TalorvexHostUnused unused65to170[106];
};

}  // extern "C"

namespace talorvex {

inline constexpr std::size_t kHostFunctionCount = 171;
inline constexpr std::size_t kHostLogPosition = 5;
inline constexpr std::size_t kHostSendPrivateTextPosition = 49;
inline constexpr std::size_t kHostSendChannelTextPosition = 50;
inline constexpr std::size_t kHostSendServerTextPosition = 51;
inline constexpr std::size_t kHostGetOwnClientIdPosition = 64;

static_assert(sizeof(HostFunctions) == kHostFunctionCount * sizeof(void*));
static_assert(offsetof(HostFunctions, hostLog) == kHostLogPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostSendPrivateText) == kHostSendPrivateTextPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostSendChannelText) == kHostSendChannelTextPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostSendServerText) == kHostSendServerTextPosition * sizeof(void*));
static_assert(offsetof(HostFunctions, hostGetOwnClientId) == kHostGetOwnClientIdPosition * sizeof(void*));

}  // namespace talorvex
