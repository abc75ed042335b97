// A host that accepts every call and only counts the sends, so that
// benchmarks measure the module's own work.
#pragma once

#include "dice/host_api.h"

namespace talorvex::bench {

class AcceptingHost final : public HostApi {
public:
    long sends = 0;

    void log(const char*, ConnectionId) override {}
    HostResult sendPrivateText(ConnectionId, const char*, ClientId) override { return ++sends, 0; }
    HostResult sendChannelText(ConnectionId, const char*, std::uint64_t) override { return ++sends, 0; }
    HostResult sendServerText(ConnectionId, const char*) override { return ++sends, 0; }
    HostResult getOwnClientId(ConnectionId, ClientId* id) override {
        *id = 1;
        return 0;
    }
};

}  // namespace talorvex::bench
