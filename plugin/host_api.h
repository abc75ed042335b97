// The five host services the module uses, as the dice logic and the greeting
// see them. The module binds them to the host's table; tests bind them to a
// recording fake.
#pragma once

#include <cstdint>

namespace talorvex {

using ConnectionId = std::uint64_t;
using ClientId = std::uint16_t;
// 0 is success, anything else a failure.
using HostResult = unsigned int;

class HostApi {
public:
    virtual ~HostApi() = default;

    // One line in the host's log, at level 1 under the label "Plugin".
    virtual void log(const char* message, ConnectionId connectionId) = 0;
    virtual HostResult sendPrivateText(ConnectionId connectionId, const char* text, ClientId recipient) = 0;
    virtual HostResult sendChannelText(ConnectionId connectionId, const char* text, std::uint64_t channel) = 0;
    virtual HostResult sendServerText(ConnectionId connectionId, const char* text) = 0;
    // On success *ownId holds the user's own client id on that connection.
    virtual HostResult getOwnClientId(ConnectionId connectionId, ClientId* ownId) = 0;
};

}  // namespace talorvex
