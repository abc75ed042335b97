// A client's services that record every call the module makes through the
// host table, in order, and can be told to fail. Like a client that prints
// to the module's standard output, it also writes a line there for every
// call, so a trace shows where each call came.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "host/client_table.h"

namespace talorvex::testing {

struct ServiceCall {
    std::string what;  // which host function, and for the log its level and label
    std::uint64_t connectionId;
    std::string text;
    std::uint64_t addressee;
    bool operator==(const ServiceCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ServiceCall& c) {
    return out << "\n  " << c.what << "(" << c.connectionId << ", \"" << c.text << "\", " << c.addressee << ")";
}

class RecordingServices final : public host::ClientServices {
public:
    static constexpr std::uint16_t kOwnId = 21;
    std::vector<ServiceCall> calls;
    unsigned int sendResult = 0;
    unsigned int ownIdResult = 0;

    void log(const std::string& message, int level, const std::string& channel, std::uint64_t logId) override {
        record({"log/" + std::to_string(level) + "/" + channel, logId, message, 0});
    }
    unsigned int sendPrivate(std::uint64_t connectionId, const std::string& text, std::uint16_t recipient) override {
        record({"private", connectionId, text, recipient});
        return sendResult;
    }
    unsigned int sendChannel(std::uint64_t connectionId, const std::string& text, std::uint64_t channel) override {
        record({"channel", connectionId, text, channel});
        return sendResult;
    }
    unsigned int sendServer(std::uint64_t connectionId, const std::string& text) override {
        record({"server", connectionId, text, 0});
        return sendResult;
    }
    unsigned int ownClientId(std::uint64_t connectionId, std::uint16_t& id) override {
        record({"ownId", connectionId, "", 0});
        if (ownIdResult == 0) {
            id = kOwnId;
        }
        return ownIdResult;
    }

private:
    void record(const ServiceCall& call) {
        calls.push_back(call);
        std::printf("host: %s\n", call.what.c_str());
    }
};

}  // namespace talorvex::testing
