/*
 * Tests greetOnConnect against a RecordingHost that records each host call in order. Only an
 * established connection brings any call. The greeting then queries the connection's own client id
 * and sends the greeting privately to that id on the same connection. The first host failure is
 * logged and ends the greeting.
 */
#include "plugin/greeting.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "tests/support/fake_host.h"

namespace talorvex {
namespace {

using testing::HostCall;
using testing::HostCallKind;
using testing::RecordingHost;

TEST(GreetingTest, OnlyAnEstablishedConnectionIsGreeted) {
    RecordingHost host;
    // Statuses below, around and far above the established one; none of them may reach the host.
    for (int status : {-1, 0, 1, 2, 3, 5, 1 << 30}) {
        greetOnConnect(1, status, host);
    }
    EXPECT_TRUE(host.calls.empty()) << host;
}

// A host that answers the request for the own id with success but writes
// none: the greeting goes to no one (id 0), not to another user.
TEST(GreetingTest, AnOwnIdTheHostDidNotWriteIsZero) {
    RecordingHost host;
    host.ownIdUnwritten = true;
    greetOnConnect(4, kConnectionEstablished, host);
    ASSERT_EQ(host.calls.size(), 2u) << host;
    EXPECT_EQ(host.calls[1].kind, HostCallKind::SendPrivate) << host;
    // calls[0] is the own-id query and calls[1] the send; its addressee of 0 shows that the id
    // starts at zero before the query.
    EXPECT_EQ(host.calls[1].addressee, 0u) << host;
}

// One connection coming up: the calls the greeting makes, and a log line
// for the first failure, which ends it.
struct GreetingCase {
    const char* what;
    ConnectionId connectionId;
    ClientId myID;
    bool failOwnId;
    bool failSends;
    // The host calls in order. A failed own-id query records id 0 and logs "Error querying client
    // ID". A failed send adds "Error requesting send text message".
    std::vector<HostCall> expected;
};

// Gives each case its what text in test names and failure output.
void PrintTo(const GreetingCase& c, std::ostream* out) { *out << c.what; }

class GreetingOutcomeTest : public ::testing::TestWithParam<GreetingCase> {};

TEST_P(GreetingOutcomeTest, GreetsTheConnectionsOwnUserOrLogsOneLine) {
    const GreetingCase& c = GetParam();
    RecordingHost host;
    // myID is the id the host writes back, and so the greeting's addressee, e.g. 3 in "greeted".
    host.myID = c.myID;
    host.failOwnId = c.failOwnId;
    host.failSends = c.failSends;
    greetOnConnect(c.connectionId, kConnectionEstablished, host);
    EXPECT_EQ(host.calls, c.expected) << host;
}

constexpr const char* kGreeting = "This is your private dice rolling area.";

INSTANTIATE_TEST_SUITE_P(
    Greetings, GreetingOutcomeTest,
    ::testing::Values(
        GreetingCase{"greeted",
                     1,
                     3,
                     false,
                     false,
                     {{HostCallKind::GetOwnClientId, 1, "", 3}, {HostCallKind::SendPrivate, 1, kGreeting, 3}}},
        GreetingCase{"another connection, another user",
                     2,
                     11,
                     false,
                     false,
                     {{HostCallKind::GetOwnClientId, 2, "", 11}, {HostCallKind::SendPrivate, 2, kGreeting, 11}}},
        GreetingCase{"own id unknown",
                     5,
                     7,
                     true,
                     false,
                     {{HostCallKind::GetOwnClientId, 5, "", 0}, {HostCallKind::Log, 5, "Error querying client ID", 0}}},
        GreetingCase{"send failed",
                     5,
                     7,
                     false,
                     true,
                     {{HostCallKind::GetOwnClientId, 5, "", 7},
                      {HostCallKind::SendPrivate, 5, kGreeting, 7},
                      {HostCallKind::Log, 5, "Error requesting send text message", 0}}}));

}  // namespace
}  // namespace talorvex
