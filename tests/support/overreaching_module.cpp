// A module that, once started, calls a host function the terminal host does
// not provide: the host must stop and name the entry's position.
#include <cstdio>

#include "plugin/plugin.h"

namespace {
HostFunctions g_table{};
}

const char* ts3plugin_name() { return "Overreaching"; }
const char* ts3plugin_version() { return "0"; }
int ts3plugin_apiVersion() { return 7; }
const char* ts3plugin_author() { return "tests"; }
const char* ts3plugin_description() { return "Calls host function 7."; }
void ts3plugin_setFunctionPointers(const HostFunctions funcs) { g_table = funcs; }
int ts3plugin_init() {
    // A line of trace first: the stop must not lose it.
    std::fputs("Overreaching: about to call host function 7\n", stdout);
    g_table.beforeSendPrivateText[1]();  // position 7
    return 0;
}
void ts3plugin_shutdown() {}
int ts3plugin_offersConfigure() { return 0; }
void ts3plugin_configure(void*, void*) {}
const char* ts3plugin_commandKeyword() { return ""; }
void ts3plugin_onConnectStatusChangeEvent(std::uint64_t, int) {}
int ts3plugin_onTextMessageEvent(std::uint64_t, std::uint16_t, std::uint16_t, std::uint16_t, const char*, const char*,
                                 const char*, int) {
    return 0;
}
