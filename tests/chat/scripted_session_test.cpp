// A session fed by a script: the whole transcript and what the module was
// told, the commands /help lists against the README's table, and a script
// that waits for each answer or writes on while /stats rolls.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "host/platform.h"
#include "plugin/identity_text.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/pipe_runner.h"
#include "tests/support/shell_wait.h"
#include "tests/support/windows_gaps.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::ownTempFile;
using talorvex::testing::quoted;
using talorvex::testing::runChat;
using talorvex::testing::untilShellTrue;

TEST(ChatPipeTest, AScriptedSessionInRawMode) {
    // One-sided dice, so the whole session is known to the byte.
    const std::string tracePath = ownTempFile("trace.txt");
#if defined(_WIN32)
    const std::string usualMask;
#else
    const std::string usualMask = "umask 022 && ";
#endif
    const ChatRun run = runChat(
        "--raw --module " + quoted(TALORVEX_MODULE_PATH) + " --trace " + quoted(tracePath),
        "(1d1+2)\n\n/private\n/server now\n(2d1)\n/nick\n/nick   alice  \n/server\n(1d1)(1d1)\n/Channel\n(1D1)\n"
        "/BogusAZ\n/help\n/quit now\nhello\n/quit\n(1d1)\n",
        "2>&1", usualMask);
    EXPECT_EQ(run.status, 0) << run.output;
#if !defined(_WIN32)
    // The trace file is made as any file a program writes: readable by all.
    struct stat traceFile {};
    ASSERT_EQ(stat(tracePath.c_str(), &traceFile), 0);
    EXPECT_EQ(traceFile.st_mode & 07777, 0644u);
#endif
    // The transcript, with "<1>" for a one in red, the lowest face, and the
    // keys of this system's terminal in <end> and <editing>.
    std::string expected = R"(Loaded Talorvex <version> by Quillmarrow (plugin interface 7)
This plugin rolls dice for you and anybody else that asks.

Dice commands are required to begin and end with parentheses.  For example, '(3d6+4)'.
-- connected as "you" on connection 1; messages go to the channel; /help lists the commands
[private] you -> you (via Talorvex): This is your private dice rolling area.
[channel] you: (1d1+2)
[channel] you (via Talorvex): [B]{1D1}[/B] = [<1>] = 1 + 2 = 3
-- messages now go to you privately (the private dice rolling area)
-- /server takes nothing after it; type /server alone
[private] you -> you: (2d1)
[private] you -> you (via Talorvex): [B]{2D1}[/B] = [<1>, <1>] = 2
-- /nick needs one name, for example /nick alice
-- you are now sending as alice (a new client, id 2)
-- messages now go to the whole server
[server] alice: (1d1)(1d1)
[server] you (via Talorvex): [B]{1D1}[/B] = [<1>] = 1
[server] you (via Talorvex): [B]{1D1}[/B] = [<1>] = 1
-- messages now go to the channel
[channel] alice: (1D1)
[channel] you (via Talorvex): [B]{1D1}[/B] = [<1>] = 1
-- unknown command /bogusaz; /help lists the commands
Type a line to send it as a chat message; dice commands look like (3d6+4).
  /channel      send to the channel (the default)
  /private      send privately to you, as in the private dice rolling area
  /server       send to the whole server
  /nick NAME    send as NAME from now on (you are "you")
  /stats (3d6) 100000
                roll a command that many times and compare with fair dice
                (Ctrl-C stops it and shows what was rolled)
  /help         this list
  /quit         leave (so does the end of input, <end>)
  //text        send "/text" as a chat message
<editing>-- /quit takes nothing after it; type /quit alone
[channel] alice: hello
)";
    expected.replace(expected.find("<version>"), 9, TALORVEX_VERSION);
    expected.replace(expected.find("<end>"), 5, talorvex::host::kTerminalKeys.endInput);
    expected.replace(expected.find("<editing>"), 9, talorvex::host::kTerminalKeys.editing);
    for (std::size_t at = expected.find("<1>"); at != std::string::npos; at = expected.find("<1>", at)) {
        expected.replace(at, 3, "[COLOR=#ff0000][B]1[/B][/COLOR]");
    }
    // The empty line sent nothing; nothing was read after /quit.
    EXPECT_EQ(run.output, expected);

    // What the module was told of each message: connection, target, sender.
    const std::string trace = talorvex::testing::readFile(tracePath);
    EXPECT_NE(trace.find("RandomNumber Test: "), std::string::npos) << trace;
    std::string told;
    for (std::size_t at = trace.find("PLUGIN: onTextMessageEvent"); at != std::string::npos;
         at = trace.find("PLUGIN: onTextMessageEvent", at + 1)) {
        told += trace.substr(at, trace.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(told,
              "PLUGIN: onTextMessageEvent 1 2 1 you (1d1+2) 0\n"
              "PLUGIN: onTextMessageEvent 1 1 1 you (2d1) 0\n"
              "PLUGIN: onTextMessageEvent 1 3 2 alice (1d1)(1d1) 0\n"
              "PLUGIN: onTextMessageEvent 1 3 2 alice (1d1) 0\n"
              "PLUGIN: onTextMessageEvent 1 2 2 alice (1D1) 0\n"
              "PLUGIN: onTextMessageEvent 1 2 2 alice hello 0\n");
}

// Every slash command /help lists is in the README's table of what to type,
// and the table names no other; each of them is a command the host knows.
TEST(ChatPipeTest, TheReadmeAndHelpListTheSameCommands) {
    const auto commandsIn = [](const std::string& text, const std::string& rowStart) {
        std::set<std::string> names;
        for (std::size_t at = text.find(rowStart); at != std::string::npos; at = text.find(rowStart, at + 1)) {
            // Every command of the row's first cell: "| `/channel`, `/private` |".
            const std::size_t end = text.find_first_of(rowStart.starts_with("\n|") ? "|" : " \n", at + rowStart.size());
            for (std::size_t name = text.find('/', at); name < end; name = text.find('/', name + 1)) {
                const std::size_t nameEnd = text.find_first_of("` \n", name);
                names.insert(text.substr(name, nameEnd - name));
                name = nameEnd;
            }
        }
        return names;
    };
    const ChatRun help = runChat("--raw --module " + quoted(TALORVEX_MODULE_PATH), "/help\n");
    std::set<std::string> listed = commandsIn(help.output, "\n  /");
    listed.erase("//text");  // how a message that begins with "/" is sent, not a command
    std::set<std::string> documented = commandsIn(talorvex::testing::readFile(TALORVEX_README_PATH), "\n| `/");
    documented.erase("//text");
    EXPECT_EQ(documented, listed);
    EXPECT_GE(listed.size(), 7u) << help.output;

    std::string input;
    for (const std::string& name : listed) {
        input += name == "/quit" ? "" : name + (name == "/nick" ? " bob" : "") + "\n";
    }
    const ChatRun run = runChat("--raw --module " + quoted(TALORVEX_MODULE_PATH), input);
    EXPECT_EQ(run.output.find("unknown command"), std::string::npos) << run.output;
}

// A script that talks with the host through pipes waits for each answer
// before it types on: what a line brings is out before the next is read.
TEST(ChatPipeTest, EachLinesAnswerIsOutBeforeTheNextLineIsRead) {
    TALORVEX_NOT_ON_WINDOWS("the waiting script is a POSIX shell's");
#if !defined(_WIN32)
    const std::string out = quoted(ownTempFile("answers.txt"));
    const std::string answered = "grep -q 'via Talorvex' " + out;
    const std::string script = "(printf '(1d1)\\n'; " + untilShellTrue(answered) + "; " + answered +
                               " && echo answered || echo unanswered) | " + TALORVEX_EMULATOR + " " +
                               quoted(TALORVEX_CHAT_PATH) + " --raw --module " + quoted(TALORVEX_MODULE_PATH) + " > " +
                               out;
    EXPECT_EQ(std::system(script.c_str()), 0);
    const std::string transcript = talorvex::testing::readFile(ownTempFile("answers.txt"));
    EXPECT_NE(transcript.find("[channel] you: answered\n"), std::string::npos) << transcript;
#endif
}

// A script's lines that arrive while /stats rolls wait for it: watching for
// Ctrl-C never reads the input. The line is written once the trace shows
// rolling has begun, and the run is then stopped, so the line has surely
// come while it rolled; it is answered after the run's stop, and the input
// ends once it is.
TEST(ChatPipeTest, LinesArrivingDuringStatsAreReadAfterIt) {
    TALORVEX_NOT_ON_WINDOWS("the slow script is a POSIX shell's");
#if !defined(_WIN32)
    const std::string out = ownTempFile("after-stats.txt");
    const std::string trace = quoted(ownTempFile("after-stats-trace.txt"));
    const std::string sent = quoted(ownTempFile("after-stats-sent"));
    const std::string ended = quoted(ownTempFile("after-stats-ended"));
    std::remove(ownTempFile("after-stats-sent").c_str());
    std::remove(ownTempFile("after-stats-ended").c_str());
    const std::string script =
        "(printf '/stats (1d6) 10000000\\n'; " + untilShellTrue("grep -q 'are left out' " + trace + " 2>/dev/null") +
        "; printf '(1d1)\\n'; touch " + sent + "; " + untilShellTrue("[ -e " + ended + " ]") + ") | " +
        std::string(TALORVEX_EMULATOR) + " " + quoted(TALORVEX_CHAT_PATH) + " --raw --module " +
        quoted(TALORVEX_MODULE_PATH) + " --trace " + trace + " > " + quoted(out) + " & " +
        untilShellTrue("[ -e " + sent + " ]") + "; pid=$!; kill -INT $pid; " +
        untilShellTrue("grep -q 'D1}' " + quoted(out)) + "; touch " + ended + "; wait $pid";
    EXPECT_EQ(std::system(script.c_str()), 0);
    const std::string transcript = talorvex::testing::readFile(out);
    const std::size_t stopped = transcript.find("/stats stopped by Ctrl-C after ");
    EXPECT_NE(stopped, std::string::npos) << transcript;
    EXPECT_NE(transcript.find("[channel] you (via Talorvex): [B]{1D1}[/B] = ", stopped), std::string::npos)
        << transcript;
#endif
}

}  // namespace
