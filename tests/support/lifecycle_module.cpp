// A module that writes each call the host makes into its trace, and gives
// no name: what a client tells a module, and when, made visible. Told "log"
// or "to N", it logs a line or sends a private message to client N; told
// "part", it traces part of a line; told "nulls", it passes the host null
// pointers and traces what the host answers; told "spoil", it reads from
// its standard output, which leaves that stream in error.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugin/plugin.h"

namespace {
HostFunctions g_table{};
}

const char* ts3plugin_name() { return nullptr; }
const char* ts3plugin_version() { return "1"; }
int ts3plugin_apiVersion() { return 7; }
const char* ts3plugin_author() { return "tests"; }
const char* ts3plugin_description() { return "Writes each call into its trace."; }
void ts3plugin_setFunctionPointers(const HostFunctions funcs) {
    g_table = funcs;
    std::fputs("setFunctionPointers\n", stdout);
}
int ts3plugin_init() {
    std::fputs("init\n", stdout);
    return 0;
}
void ts3plugin_shutdown() { std::fputs("shutdown\n", stdout); }
int ts3plugin_offersConfigure() { return 0; }
void ts3plugin_configure(void*, void*) {}
const char* ts3plugin_commandKeyword() { return ""; }
void ts3plugin_onConnectStatusChangeEvent(std::uint64_t connectionId, int status) {
    std::printf("status %" PRIu64 " %d\n", connectionId, status);
}
int ts3plugin_onTextMessageEvent(std::uint64_t connectionId, std::uint16_t targetMode, std::uint16_t toId,
                                 std::uint16_t fromId, const char* fromName, const char* fromUniqueId,
                                 const char* message, int ignored) {
    std::printf("message %" PRIu64 " %u %u %u %s %s %s %d\n", connectionId, targetMode, toId, fromId, fromName,
                fromUniqueId, message, ignored);
    if (std::strcmp(message, "log") == 0) {
        g_table.hostLog("a line of the module's log", 2, "tests", connectionId);
    } else if (std::strcmp(message, "nulls") == 0) {
        // A careless module passes null where the host wants text or an id.
        const unsigned logged = g_table.hostLog(nullptr, 1, nullptr, connectionId);
        const unsigned sent = g_table.hostSendChannelText(connectionId, nullptr, 0, nullptr);
        const unsigned noId = g_table.hostGetOwnClientId(connectionId, nullptr);
        std::uint16_t id = 0;
        const unsigned ownId = g_table.hostGetOwnClientId(connectionId, &id);
        std::printf("results %u %u %u %u, own id %u\n", logged, sent, noId, ownId, id);
    } else if (std::strcmp(message, "part") == 0) {
        std::fputs("a line begun but not ended", stdout);
    } else if (std::strcmp(message, "spoil") == 0) {
        [[maybe_unused]] const int read = std::fgetc(stdout);
    } else if (std::strncmp(message, "to ", 3) == 0) {
        const auto to = static_cast<std::uint16_t>(std::atoi(message + 3));
        g_table.hostSendPrivateText(connectionId, "hello", to, nullptr);
    }
    return 0;
}
