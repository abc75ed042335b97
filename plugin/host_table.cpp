/*
 * Implements each HostApi call by flushing the trace and then forwarding through the matching
 * entry of the host's function table. When an entry is null, log does nothing and the other calls
 * return kMissingHostFunction without reaching the host. The send calls pass a null return code,
 * and every log line uses kHostLogLevel and kHostLogChannel.
 */
#include "plugin/host_table.h"

namespace talorvex {

void TableHost::log(const char* message, ConnectionId connectionId) {
    trace_.flush();
    if (table_.hostLog != nullptr) {
        table_.hostLog(message, kHostLogLevel, kHostLogChannel, connectionId);
    }
}

HostResult TableHost::sendPrivateText(ConnectionId connectionId, const char* text, ClientId recipient) {
    trace_.flush();
    // The flush above happens even when the entry is missing and nothing is sent.
    if (table_.hostSendPrivateText == nullptr) {
        return kMissingHostFunction;
    }
    return table_.hostSendPrivateText(connectionId, text, recipient, nullptr);
}

HostResult TableHost::sendChannelText(ConnectionId connectionId, const char* text, std::uint64_t channel) {
    trace_.flush();
    if (table_.hostSendChannelText == nullptr) {
        return kMissingHostFunction;
    }
    return table_.hostSendChannelText(connectionId, text, channel, nullptr);
}

HostResult TableHost::sendServerText(ConnectionId connectionId, const char* text) {
    trace_.flush();
    if (table_.hostSendServerText == nullptr) {
        return kMissingHostFunction;
    }
    return table_.hostSendServerText(connectionId, text, nullptr);
}

HostResult TableHost::getOwnClientId(ConnectionId connectionId, ClientId* myID) {
    trace_.flush();
    if (table_.hostGetOwnClientId == nullptr) {
        return kMissingHostFunction;
    }
    return table_.hostGetOwnClientId(connectionId, myID);
}

}  // namespace talorvex
