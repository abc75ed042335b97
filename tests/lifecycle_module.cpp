// A module that writes each call the host makes into its trace, and gives
// no name: what a client tells a module, and when, made visible.
#include <cinttypes>
#include <cstdio>

#include "plugin/plugin.h"

const char* ts3plugin_name() { return nullptr; }
const char* ts3plugin_version() { return "1"; }
int ts3plugin_apiVersion() { return 7; }
const char* ts3plugin_author() { return "tests"; }
const char* ts3plugin_description() { return "Writes each call into its trace."; }
void ts3plugin_setFunctionPointers(const HostFunctions) { std::fputs("setFunctionPointers\n", stdout); }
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
    return 0;
}
