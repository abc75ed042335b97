// The calls between the host and a module: the host calls it as a client
// does, and stops a module that calls what the host does not provide.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::runChat;

// What the module is told, and when, as a client tells it: started, the
// connection coming up step by step, each message with its target, addressee
// and sender, then the connection gone and the module shut down; and how
// the module's log and its private messages to others are shown. A module
// that gives no name is shown without one.
TEST(ChatPipeTest, TheHostCallsTheModuleAsAClientDoes) {
    const std::string tracePath = ownTempFile("lifecycle-trace.txt");
    const ChatRun run =
        runChat("--raw --module " + quoted(TALORVEX_LIFECYCLE_MODULE_PATH) + " --trace " + quoted(tracePath),
                "/private\nhi\n/nick bob\n/server\n(x)\nlog\nto 2\nto 9\nnulls\n");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "Loaded  1 by tests (plugin interface 7)\nWrites each call into its trace.\n"
              "-- connected as \"you\" on connection 1; messages go to the channel; /help lists the commands\n"
              "-- messages now go to you privately (the private dice rolling area)\n"
              "[private] you -> you: hi\n"
              "-- you are now sending as bob (a new client, id 2)\n"
              "-- messages now go to the whole server\n"
              "[server] bob: (x)\n"
              "-- no reply: not a dice command the module reads; --trace FILE shows how it was read\n"
              "[server] bob: log\n"
              "** log [tests, level 2, connection 1] a line of the module's log\n"
              "[server] bob: to 2\n"
              "[private] you -> bob: hello\n"
              "[server] bob: to 9\n"
              "[private] you -> client 9: hello\n"
              // Null text from the module is shown as empty text.
              "[server] bob: nulls\n"
              "** log [, level 1, connection 1] \n"
              "[channel] you: \n");
    EXPECT_EQ(talorvex::testing::readFile(tracePath),
              "setFunctionPointers\ninit\nstatus 1 1\nstatus 1 2\nstatus 1 3\nstatus 1 4\n"
              "message 1 1 1 1 you uid-you hi 0\n"
              "message 1 3 0 2 bob uid-bob (x) 0\n"
              "message 1 3 0 2 bob uid-bob log 0\n"
              "message 1 3 0 2 bob uid-bob to 2 0\n"
              "message 1 3 0 2 bob uid-bob to 9 0\n"
              "message 1 3 0 2 bob uid-bob nulls 0\n"
              // Asked its own id with nowhere to put it, the host refuses.
              "results 0 0 1 0, own id 1\n"
              "status 1 0\nshutdown\n");
}

TEST(ChatPipeTest, AModuleCallingAnUnprovidedHostFunctionStopsTheHost) {
    const std::string tracePath = ownTempFile("overreaching-trace.txt");
    const ChatRun run = runChat(
        "--raw --module " + quoted(TALORVEX_OVERREACHING_MODULE_PATH) + " --trace " + quoted(tracePath), "(1d6)\n");
    EXPECT_EQ(run.status, 70) << run.output;
    // What was written before the stop is kept: the trace's buffered line,
    // and the transcript, ahead of the reason.
    EXPECT_EQ(talorvex::testing::readFile(tracePath), "Overreaching: about to call host function 7\n");
    EXPECT_TRUE(
        run.output.starts_with("Loaded Overreaching 0 by tests (plugin interface 7)\nCalls host function 7.\n"
                               "talorvex-chat: the module called host function 7, which this host does not provide\n"))
        << run.output;
}

}  // namespace
