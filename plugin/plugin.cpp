// The exported functions. Each converts the host's arguments, keeps every
// exception inside the module, and calls one function of the dice or plugin
// logic with the module's two long-lived objects.
#include "plugin/plugin.h"

#include <ctime>

#include "dice/message_handler.h"
#include "dice/trace.h"
#include "plugin/greeting.h"
#include "plugin/host_table.h"
#include "plugin/identity.h"
#include "plugin/start_up.h"
#include "random/dice_random.h"

namespace {

// Empty until the host hands its table over; TableHost treats the empty
// entries as failed calls.
HostFunctions g_hostFunctions{};

std::uint32_t clockSeed() noexcept { return static_cast<std::uint32_t>(std::time(nullptr)); }

talorvex::DiceRandom g_diceRandom{clockSeed()};

// One trace line of an export that calls nothing else, on standard output.
template <class... Pieces>
void traceLine(const Pieces&... pieces) noexcept {
    talorvex::TraceBuffer buffer(stdout);
    talorvex::Trace(buffer).write(pieces...);
}

}  // namespace

const char* ts3plugin_name() { return talorvex::kPluginName; }
const char* ts3plugin_version() { return talorvex::kPluginVersion; }
int ts3plugin_apiVersion() { return talorvex::kPluginApiVersion; }
const char* ts3plugin_author() { return talorvex::kPluginAuthor; }
const char* ts3plugin_description() { return talorvex::kPluginDescription; }
const char* ts3plugin_commandKeyword() { return talorvex::kPluginCommandKeyword; }

void ts3plugin_setFunctionPointers(const HostFunctions funcs) { g_hostFunctions = funcs; }

int ts3plugin_init() {
    talorvex::TraceBuffer buffer(stdout);
    talorvex::traceStartUpDraw(g_diceRandom, talorvex::Trace(buffer));
    return 0;
}

void ts3plugin_shutdown() {}

int ts3plugin_offersConfigure() {
    traceLine("PLUGIN: offersConfigure\n");
    return 0;
}

void ts3plugin_configure(void* /*handle*/, void* /*parentWindow*/) { traceLine("PLUGIN: configure\n"); }

void ts3plugin_onConnectStatusChangeEvent(std::uint64_t connectionId, int newStatus) {
    try {
        // The greeting writes no trace.
        talorvex::TableHost host(g_hostFunctions, talorvex::Trace());
        talorvex::greetOnConnect(connectionId, newStatus, host);
    } catch (...) {
        // Nothing may unwind into the host; the greeting is simply not sent.
    }
}

int ts3plugin_onTextMessageEvent(std::uint64_t connectionId, std::uint16_t targetMode, std::uint16_t toId,
                                 std::uint16_t fromId, const char* fromName, const char* fromUniqueId,
                                 const char* message, int ignoredFlag) {
    try {
        // Flushed before each call into the host and when this returns, by
        // any path.
        talorvex::TraceBuffer buffer(stdout);
        const talorvex::Trace trace(buffer);
        talorvex::TableHost host(g_hostFunctions, trace);
        const talorvex::TextMessage event{connectionId, targetMode,   toId,    fromId,
                                          fromName,     fromUniqueId, message, ignoredFlag};
        talorvex::handleTextMessage(event, g_diceRandom, host, trace);
    } catch (...) {
        // Out of memory for a reply, say: that message goes unanswered, and
        // the host carries on.
    }
    return 0;
}
