// The 13 functions a host looks up in the module by name, as a list of
// their types and names: what a host needs to call them, without declaring
// them (plugin/plugin.h declares them for the module itself).
#pragma once

#include <cstdint>

#include "plugin/host_functions.h"

// Every entry point, once, as X(result, name, parameters); the exported name
// is "ts3plugin_" followed by name. The declarations below, every loader's
// table of function pointers and look-ups, and the build's checks of the
// export tables are all made from this list.
#define TALORVEX_PLUGIN_EXPORTS(X)                                                                        \
    X(const char*, name, ())                                                                              \
    X(const char*, version, ())                                                                           \
    X(int, apiVersion, ())                                                                                \
    X(const char*, author, ())                                                                            \
    X(const char*, description, ())                                                                       \
    /* The table arrives by value: every entry is copied onto the argument stack. */                      \
    X(void, setFunctionPointers, (const HostFunctions funcs))                                             \
    X(int, init, ())                                                                                      \
    X(void, shutdown, ())                                                                                 \
    X(int, offersConfigure, ())                                                                           \
    /* The host's arguments are opaque to the module, which ignores them. */                              \
    X(void, configure, (void* handle, void* parentWindow))                                                \
    X(const char*, commandKeyword, ())                                                                    \
    /* The host passes further arguments after newStatus; the caller removes the arguments in this     */ \
    /* calling convention, so the module may leave them undeclared.                                    */ \
    X(void, onConnectStatusChangeEvent, (std::uint64_t connectionId, int newStatus))                      \
    X(int, onTextMessageEvent,                                                                            \
      (std::uint64_t connectionId, std::uint16_t targetMode, std::uint16_t toId, std::uint16_t fromId,    \
       const char* fromName, const char* fromUniqueId, const char* message, int ignoredFlag))
