// A host that records every call, in order, and can be told to fail.
// Streaming it into a failed expectation prints everything it recorded.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dice/host_api.h"

namespace talorvex::testing {

enum class HostCallKind { Log, SendPrivate, SendChannel, SendServer, GetOwnClientId };

struct HostCall {
    HostCallKind kind;
    ConnectionId connectionId = 0;
    std::string text;             // message or log line
    std::uint64_t addressee = 0;  // recipient, channel argument, or own id handed out
    bool operator==(const HostCall&) const = default;
};

class RecordingHost final : public HostApi {
public:
    ClientId myID = 7;  // what getOwnClientId hands out
    bool failSends = false;
    bool failOwnId = false;
    // Answers the own-id request with success but leaves the id unwritten.
    bool ownIdUnwritten = false;
    std::vector<HostCall> calls;

    void log(const char* message, ConnectionId connectionId) override {
        calls.push_back({HostCallKind::Log, connectionId, message, 0});
    }
    HostResult sendPrivateText(ConnectionId connectionId, const char* text, ClientId recipient) override {
        calls.push_back({HostCallKind::SendPrivate, connectionId, text, recipient});
        return failSends ? 1u : 0u;
    }
    HostResult sendChannelText(ConnectionId connectionId, const char* text, std::uint64_t channel) override {
        calls.push_back({HostCallKind::SendChannel, connectionId, text, channel});
        return failSends ? 1u : 0u;
    }
    HostResult sendServerText(ConnectionId connectionId, const char* text) override {
        calls.push_back({HostCallKind::SendServer, connectionId, text, 0});
        return failSends ? 1u : 0u;
    }
    HostResult getOwnClientId(ConnectionId connectionId, ClientId* id) override {
        calls.push_back({HostCallKind::GetOwnClientId, connectionId, "", failOwnId ? 0u : myID});
        if (failOwnId) {
            return 1;
        }
        if (!ownIdUnwritten) {
            *id = myID;
        }
        return 0;
    }
};

inline const char* kindName(HostCallKind kind) {
    switch (kind) {
    case HostCallKind::Log: return "log";
    case HostCallKind::SendPrivate: return "sendPrivate";
    case HostCallKind::SendChannel: return "sendChannel";
    case HostCallKind::SendServer: return "sendServer";
    case HostCallKind::GetOwnClientId: return "getOwnClientId";
    }
    return "?";
}

inline std::ostream& operator<<(std::ostream& out, const HostCall& call) {
    return out << kindName(call.kind) << "(conn " << call.connectionId << ", \"" << call.text << "\", "
               << call.addressee << ")";
}

inline std::ostream& operator<<(std::ostream& out, const RecordingHost& host) {
    out << host.calls.size() << " host call(s):\n";
    for (const HostCall& call : host.calls) {
        out << "  " << call << "\n";
    }
    return out;
}

}  // namespace talorvex::testing
