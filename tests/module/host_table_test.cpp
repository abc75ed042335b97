#include "plugin/host_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/trace_capture.h"

namespace talorvex {
namespace {

// What the table's log entry received, for the one test below.
std::vector<std::string> g_logged;

extern "C" unsigned int recordLog(const char* message, int level, const char* channel, std::uint64_t logId) {
    g_logged.push_back(std::string(message) + "|" + std::to_string(level) + "|" + channel + "|" +
                       std::to_string(logId));
    return 0;
}

extern "C" unsigned int acceptChannelText(std::uint64_t, const char*, std::uint64_t, const char* returnCode) {
    return returnCode == nullptr ? 0u : 99u;
}

// The client hands over its own table, laid out by its own numbering: 171
// entries of a pointer each, the five the module calls at 5, 49, 50, 51 and
// 64. The module and the terminal host share one declaration of the table,
// so an entry moved there moves for both and every other test still passes;
// only the client's numbers, written down here apart from it, show it.
TEST(TableHostTest, EntriesSitWhereTheClientPutsThem) {
    const std::size_t entry = sizeof(void*);
    EXPECT_EQ(sizeof(HostFunctions), 171 * entry);
    struct Entry {
        const char* name;
        std::size_t offset;
        std::size_t clientPosition;
    };
    const Entry entries[] = {
        {"log", offsetof(HostFunctions, hostLog), 5},
        {"sendPrivateText", offsetof(HostFunctions, hostSendPrivateText), 49},
        {"sendChannelText", offsetof(HostFunctions, hostSendChannelText), 50},
        {"sendServerText", offsetof(HostFunctions, hostSendServerText), 51},
        {"getOwnClientId", offsetof(HostFunctions, hostGetOwnClientId), 64},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(e.offset, e.clientPosition * entry) << e.name;
    }
}

TEST(TableHostTest, MissingEntriesAreFailuresNotCrashes) {
    const HostFunctions empty{};
    TableHost host(empty, Trace());
    ClientId id = 0;
    host.log("nowhere to go", 1);
    EXPECT_NE(host.sendPrivateText(1, "x", 2), 0u);
    EXPECT_NE(host.sendChannelText(1, "x", 2), 0u);
    EXPECT_NE(host.sendServerText(1, "x"), 0u);
    EXPECT_NE(host.getOwnClientId(1, &id), 0u);
}

TEST(TableHostTest, LogsAtLevelOneUnderPluginAndSendsWithoutReturnCode) {
    HostFunctions table{};
    table.hostLog = recordLog;
    table.hostSendChannelText = acceptChannelText;
    TableHost host(table, Trace());
    g_logged.clear();
    host.log("Error querying client ID", 0xfedcba9876543210ull);
    EXPECT_EQ(g_logged, std::vector<std::string>{"Error querying client ID|1|Plugin|18364758544493064720"});
    EXPECT_EQ(host.sendChannelText(1, "x", 2), 0u);
}

// What the module had traced when the host was last called, whichever entry.
std::string g_tracedBeforeTheCall;
testing::TraceCapture* g_capture = nullptr;

unsigned int peekAtTheTrace() {
    g_tracedBeforeTheCall = g_capture->streamText();
    return 0;
}
extern "C" unsigned int peekLog(const char*, int, const char*, std::uint64_t) { return peekAtTheTrace(); }
extern "C" unsigned int peekPrivate(std::uint64_t, const char*, std::uint16_t, const char*) { return peekAtTheTrace(); }
extern "C" unsigned int peekChannel(std::uint64_t, const char*, std::uint64_t, const char*) { return peekAtTheTrace(); }
extern "C" unsigned int peekServer(std::uint64_t, const char*, const char*) { return peekAtTheTrace(); }
extern "C" unsigned int peekOwnId(std::uint64_t, std::uint16_t*) { return peekAtTheTrace(); }

TEST(TableHostTest, TheTraceReachesItsStreamBeforeEveryCallIntoTheHost) {
    HostFunctions table{};
    table.hostLog = peekLog;
    table.hostSendPrivateText = peekPrivate;
    table.hostSendChannelText = peekChannel;
    table.hostSendServerText = peekServer;
    table.hostGetOwnClientId = peekOwnId;
    testing::TraceCapture capture;
    g_capture = &capture;
    TableHost host(table, capture.trace());
    ClientId id = 0;
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"log", [&] { host.log("x", 1); }},
        {"sendPrivateText", [&] { host.sendPrivateText(1, "x", 2); }},
        {"sendChannelText", [&] { host.sendChannelText(1, "x", 2); }},
        {"sendServerText", [&] { host.sendServerText(1, "x"); }},
        {"getOwnClientId", [&] { host.getOwnClientId(1, &id); }},
    };
    std::string traced;
    for (const auto& [name, call] : calls) {
        const std::string line = std::string("before ") + name + "\n";
        capture.trace().write(std::string_view(line));
        traced += line;
        call();
        EXPECT_EQ(g_tracedBeforeTheCall, traced) << name;
    }
    g_capture = nullptr;
}

}  // namespace
}  // namespace talorvex
