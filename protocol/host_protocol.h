// The values of the host's plug-in interface (version 7) that both sides
// must agree on: the module and any host that loads it, the terminal host
// included. Plain numbers only, so that every side can include this and
// nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace talorvex {

// The host's name for one server connection; the module never interprets it.
using ConnectionId = std::uint64_t;
// A client on one connection.
using ClientId = std::uint16_t;
// 0 is success, anything else a failure.
using HostResult = unsigned int;

// How a text message travelled, and so how its reply goes back.
enum TargetMode : std::uint16_t {
    kTargetPrivate = 1,
    kTargetChannel = 2,
    kTargetServer = 3,
};

// The connection status at which a connection is up and the greeting is sent.
inline constexpr int kConnectionEstablished = 4;

}  // namespace talorvex
