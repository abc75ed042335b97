// The table of host functions a host of ours hands to the module. Five
// entries work like a client's; calling any other stops the program with
// the entry's position, since a module that reaches for it expects services
// this host does not offer.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/host_functions.h"

namespace talorvex::host {

// What the five working entries do, in the host's own terms.
class ClientServices {
public:
    virtual ~ClientServices() = default;
    virtual void log(const std::string& message, int level, const std::string& channel, std::uint64_t logId) = 0;
    virtual unsigned int sendPrivate(std::uint64_t connectionId, const std::string& text, std::uint16_t recipient) = 0;
    virtual unsigned int sendChannel(std::uint64_t connectionId, const std::string& text, std::uint64_t channel) = 0;
    virtual unsigned int sendServer(std::uint64_t connectionId, const std::string& text) = 0;
    virtual unsigned int ownClientId(std::uint64_t connectionId, std::uint16_t& id) = 0;
};

// The table's working entries reach services through one pointer, since a
// plain C function pointer carries no context of its own.
HostFunctions makeClientTable(ClientServices& services);

}  // namespace talorvex::host
