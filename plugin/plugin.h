// The module's face to the host: the 13 functions it looks up by name.
#pragma once

#include <cstdint>

#include "plugin/export.h"
#include "plugin/host_functions.h"

TALORVEX_EXPORT const char* ts3plugin_name();
TALORVEX_EXPORT const char* ts3plugin_version();
TALORVEX_EXPORT int ts3plugin_apiVersion();
TALORVEX_EXPORT const char* ts3plugin_author();
TALORVEX_EXPORT const char* ts3plugin_description();
// The table arrives by value: every entry is copied onto the argument stack.
TALORVEX_EXPORT void ts3plugin_setFunctionPointers(const HostFunctions funcs);
TALORVEX_EXPORT int ts3plugin_init();
TALORVEX_EXPORT void ts3plugin_shutdown();
TALORVEX_EXPORT int ts3plugin_offersConfigure();
// The host's arguments are opaque to the module, which ignores them.
TALORVEX_EXPORT void ts3plugin_configure(void* handle, void* parentWindow);
TALORVEX_EXPORT const char* ts3plugin_commandKeyword();
// The host passes further arguments after newStatus; the caller removes the
// arguments in this calling convention, so the module may leave them undeclared.
TALORVEX_EXPORT void ts3plugin_onConnectStatusChangeEvent(std::uint64_t connectionId, int newStatus);
TALORVEX_EXPORT int ts3plugin_onTextMessageEvent(std::uint64_t connectionId, std::uint16_t targetMode,
                                                 std::uint16_t toId, std::uint16_t fromId, const char* fromName,
                                                 const char* fromUniqueId, const char* message, int ignoredFlag);
