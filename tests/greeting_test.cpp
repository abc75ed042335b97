/*
 * Checks greetOnConnect against a RecordingHost that records every host call. Only status 4
 * greets. A greeting asks the host for its own client id on that connection, then sends the
 * dice-area text to that id. A failed id query or a failed send each add one log line.
 */
#include "plugin/greeting.h"

#include <gtest/gtest.h>

#include "fake_host.h"

namespace talorvex {
namespace {

using testing::HostCall;
using testing::HostCallKind;
using testing::RecordingHost;

TEST(GreetingTest, OnlyAnEstablishedConnectionIsGreeted) {
    RecordingHost host;
    // The statuses on both sides of 4, and one far above it, all make no host call, not even the
    // id query.
    for (int status : {-1, 0, 1, 2, 3, 5, 1 << 30}) {
        greetOnConnect(1, status, host);
    }
    EXPECT_TRUE(host.calls.empty()) << host;
}

TEST(GreetingTest, EachConnectionGreetsItsOwnUser) {
    RecordingHost host;
    host.myID = 3;
    greetOnConnect(1, 4, host);
    // Changing myID between connections shows that each send uses the id its own query returned:
    // 3, then 11.
    host.myID = 11;
    greetOnConnect(2, 4, host);
    const std::vector<HostCall> expected{
        {HostCallKind::GetOwnClientId, 1, "", 3},
        {HostCallKind::SendPrivate, 1, "This is your private dice rolling area.", 3},
        {HostCallKind::GetOwnClientId, 2, "", 11},
        {HostCallKind::SendPrivate, 2, "This is your private dice rolling area.", 11},
    };
    EXPECT_EQ(host.calls, expected) << host;
}

TEST(GreetingTest, EachFailureLogsOneLine) {
    RecordingHost host;
    host.failOwnId = true;
    // With the id query failing, no send follows, and the log line is the only call after the
    // query.
    greetOnConnect(5, 4, host);
    host.failOwnId = false;
    // myID is never set in this test, so the 7 expected below is the value RecordingHost starts
    // with.
    host.failSends = true;
    greetOnConnect(5, 4, host);
    const std::vector<HostCall> expected{
        {HostCallKind::GetOwnClientId, 5, "", 0},
        {HostCallKind::Log, 5, "Error querying client ID", 0},
        {HostCallKind::GetOwnClientId, 5, "", 7},
        {HostCallKind::SendPrivate, 5, "This is your private dice rolling area.", 7},
        {HostCallKind::Log, 5, "Error requesting send text message", 0},
    };
    EXPECT_EQ(host.calls, expected) << host;
}

}  // namespace
}  // namespace talorvex
