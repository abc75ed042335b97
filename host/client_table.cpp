/*
 * Builds the function table a host hands to the module. makeClientTable keeps the services in a
 * file-wide pointer and fills every slot with a trap. Each trap flushes all output, names its
 * slot's position and exits with code 70. Five slots are then replaced with entries that turn C
 * strings, null read as empty, into std::string and forward them to the services. The entries
 * reach the services only through that pointer, so makeClientTable must run before the module
 * calls any of them, and a later call redirects tables made earlier.
 */
#include "host/client_table.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace talorvex::host {

namespace {

ClientServices* g_services = nullptr;

std::string textOf(const char* text) { return text != nullptr ? text : ""; }

unsigned int logEntry(const char* message, int level, const char* channel, std::uint64_t logId) {
    g_services->log(textOf(message), level, textOf(channel), logId);
    // Logging always reports success, whatever the services do.
    return 0;
}

unsigned int sendPrivateEntry(std::uint64_t connectionId, const char* text, std::uint16_t recipient, const char*) {
    return g_services->sendPrivate(connectionId, textOf(text), recipient);
}

unsigned int sendChannelEntry(std::uint64_t connectionId, const char* text, std::uint64_t channel, const char*) {
    return g_services->sendChannel(connectionId, textOf(text), channel);
}

unsigned int sendServerEntry(std::uint64_t connectionId, const char* text, const char*) {
    return g_services->sendServer(connectionId, textOf(text));
}

unsigned int ownClientIdEntry(std::uint64_t connectionId, std::uint16_t* id) {
    if (id == nullptr) {
        // A null out-pointer is answered with 1 and never reaches the services.
        return 1;
    }
    return g_services->ownClientId(connectionId, *id);
}

template <std::size_t Position>
void unprovidedEntry() {
    std::fflush(nullptr);
    std::fprintf(stderr, "talorvex-chat: the module called host function %zu, which this host does not provide\n",
                 Position);
    std::_Exit(70);
}

template <std::size_t... Positions>
constexpr std::array<TalorvexHostUnused, sizeof...(Positions)> unprovidedEntries(std::index_sequence<Positions...>) {
    return {&unprovidedEntry<Positions>...};
}

}  // namespace

HostFunctions makeClientTable(ClientServices& services) {
    g_services = &services;
    static constexpr auto kTraps = unprovidedEntries(std::make_index_sequence<kHostFunctionCount>());
    static_assert(sizeof kTraps == sizeof(HostFunctions));
    HostFunctions table;
    std::memcpy(&table, kTraps.data(), sizeof table);
    table.hostLog = logEntry;
    table.hostSendPrivateText = sendPrivateEntry;
    table.hostSendChannelText = sendChannelEntry;
    table.hostSendServerText = sendServerEntry;
    table.hostGetOwnClientId = ownClientIdEntry;
    return table;
}

}  // namespace talorvex::host
