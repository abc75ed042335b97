// The five host services the dice logic and the greeting use, as they see
// them. The module binds them to the host's table (plugin/host_table.h);
// tests bind them to a recording fake.
#pragma once

#include <cstdint>

#include "protocol/host_protocol.h"

namespace talorvex {

class HostApi {
public:
    virtual ~HostApi() = default;

    // One line in the host's log, at level 1 under the label "Plugin".
    virtual void log(const char* message, ConnectionId connectionId) = 0;
    virtual HostResult sendPrivateText(ConnectionId connectionId, const char* text, ClientId recipient) = 0;
    virtual HostResult sendChannelText(ConnectionId connectionId, const char* text, std::uint64_t channel) = 0;
    virtual HostResult sendServerText(ConnectionId connectionId, const char* text) = 0;
    // On success *myID holds the user's own client id on that connection.
    virtual HostResult getOwnClientId(ConnectionId connectionId, ClientId* myID) = 0;
};

}  // namespace talorvex
