// The host's services reached through a copy of its function table. A
// missing entry (the table not yet handed over, or a null slot) counts as a
// failed call: nothing is sent, and a log line is written if the log entry
// itself is there. The module's trace is flushed before every call, so that
// a host printing to the same stream sees the lines in the order written.
#pragma once

#include "dice/host_api.h"
#include "dice/trace.h"
#include "plugin/host_functions.h"

namespace talorvex {

// Every log line of the module carries this level and label.
inline constexpr int kHostLogLevel = 1;
inline constexpr const char* kHostLogChannel = "Plugin";
// What a call through a missing entry answers.
inline constexpr HostResult kMissingHostFunction = 1;

class TableHost final : public HostApi {
public:
    TableHost(const HostFunctions& table, const Trace& trace) noexcept : table_(table), trace_(trace) {}

    void log(const char* message, ConnectionId connectionId) override;
    HostResult sendPrivateText(ConnectionId connectionId, const char* text, ClientId recipient) override;
    HostResult sendChannelText(ConnectionId connectionId, const char* text, std::uint64_t channel) override;
    HostResult sendServerText(ConnectionId connectionId, const char* text) override;
    HostResult getOwnClientId(ConnectionId connectionId, ClientId* myID) override;

private:
    const HostFunctions& table_;
    Trace trace_;
};

}  // namespace talorvex
