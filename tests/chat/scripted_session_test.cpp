// Drives the terminal host through a pipe, as a script would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "chat/options.h"
#include "host/platform.h"
#include "plugin/identity_text.h"
#include "tests/support/holds_in_order.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/windows_gaps.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#endif

namespace {

using talorvex::testing::ownTempFile;

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

struct ChatRun {
    int status;
    std::string output;  // standard output and standard error
};

#if defined(_WIN32)
const std::string kNoSuchModule = "Module not found.\n";
std::string quoted(const std::string& text) { return "\"" + text + "\""; }
// cmd.exe takes the first and last quote of a command away; these are they.
std::string asShellCommand(const std::string& command) { return "\"" + command + "\""; }
std::FILE* openPipe(const std::string& command) { return _popen(command.c_str(), "rb"); }
int exitStatus(std::FILE* pipe) { return _pclose(pipe); }
const std::string kChangeFolder = "cd /d ";
const std::string kColumns40 = "set COLUMNS=40&& ";
#else
const std::string kNoSuchModule = "cannot open shared object file: No such file or directory\n";
std::string quoted(const std::string& text) { return "'" + text + "'"; }
std::string asShellCommand(const std::string& command) { return command; }
std::FILE* openPipe(const std::string& command) { return popen(command.c_str(), "r"); }
int exitStatus(std::FILE* pipe) {
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
const std::string kChangeFolder = "cd ";
const std::string kColumns40 = "COLUMNS=40 ";
#endif

// A shell command run to its end: its standard output and exit status.
ChatRun runCommand(const std::string& command) {
    std::FILE* pipe = openPipe(asShellCommand(command));
    ChatRun run{-1, ""};
    if (pipe == nullptr) {
        return run;
    }
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        run.output.append(chunk, n);
    }
    run.status = exitStatus(pipe);
    return run;
}

// The terminal host run by the shell with this input; outputs says where
// its standard output and error go (both are read back by default), and
// before is a shell command to run first, such as a cd.
ChatRun runChat(const std::string& arguments, const std::string& input, const std::string& outputs = "2>&1",
                const std::string& before = "") {
    static int runs = 0;
    const std::string inputPath = ownTempFile("input" + std::to_string(++runs) + ".txt");
    std::ofstream(inputPath, std::ios::binary) << input;
    const ChatRun run = runCommand(before + std::string(TALORVEX_EMULATOR) + " " + quoted(TALORVEX_CHAT_PATH) + " " +
                                   arguments + " < " + quoted(inputPath) + " " + outputs);
    std::remove(inputPath.c_str());
    return run;
}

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

TEST(ChatPipeTest, BadUseGetsOneClearLineAndAnExitStatus) {
    const std::string module = " --module " + quoted(TALORVEX_MODULE_PATH);
    const std::string textFile = ownTempFile("notes.txt");
    std::ofstream(textFile, std::ios::binary) << "not a module\n";
    const std::string oneByte = ownTempFile("one-byte");
    std::ofstream(oneByte, std::ios::binary) << "x";
    const std::string wildcard = oneByte.substr(0, oneByte.size() - 1) + "*";
    // Help is text on standard output, whose line breaks Windows writes as
    // CR LF.
    // A folder, named without its last separator (which cmd.exe would read
    // as escaping the closing quote).
    const std::string folder = ::testing::TempDir().substr(0, ::testing::TempDir().size() - 1);
    std::string usage = talorvex::chat::kUsage;
#if defined(_WIN32)
    for (std::size_t at = usage.find('\n'); at != std::string::npos; at = usage.find('\n', at + 2)) {
        usage.insert(at, 1, '\r');
    }
#endif
    struct Case {
        std::string arguments;
        std::string input;
        std::string outputs;
        int status;
        std::string output;  // whole, or its start when it ends in "..."
    };
    const Case cases[] = {
        // Help, and nothing else: no module is loaded.
        {"--help --module /nonexistent/x.so", "", "2>&1", 0, usage},
        {"--colour", "", "2>&1", 2, "talorvex-chat: unknown option --colour (try --help)\n"},
        {"--raw --module", "", "2>&1", 2, "talorvex-chat: option --module needs a value\n"},
        {"--stats " + quoted("(1d6)"), "", "2>&1", 2,
         "talorvex-chat: option --stats needs a dice command and a number of rolls\n"},
        {"--raw --raw", "", "2>&1", 2, "talorvex-chat: option --raw is given twice\n"},
        {"-h --help", "", "2>&1", 2, "talorvex-chat: option --help is given twice\n"},
        // Option errors come before the module is loaded.
        {"--module /nonexistent/x.so --stats " + quoted("(1d6)") + " none", "", "2>&1", 2,
         "talorvex-chat: --stats: none is not a number of rolls\n"},
        // A file that cannot be read gets the system loader's own reason.
        {"--module /nonexistent/talorvex.so", "", "2>&1", 1,
         "talorvex-chat: cannot load the module /nonexistent/talorvex.so: " + kNoSuchModule},
        // A file name that a terminal would take for a command is shown, not obeyed.
        {"--module " + quoted("/nonexistent/red\x1b[41mRED\x1b[0m.so"), "", "2>&1", 1,
         "talorvex-chat: cannot load the module /nonexistent/red^[[41mRED^[[0m.so: " + kNoSuchModule},
        // A file that is no module at all is named as such, with the file to take.
        {"--module " + quoted(textFile), "", "2>&1", 1,
         "talorvex-chat: cannot load the module " + textFile + ": it is a text file, not a module: use ..."},
        {"--module " + quoted(oneByte), "", "2>&1", 1,
         "talorvex-chat: cannot load the module " + oneByte + ": it is a text file, not a module: use ..."},
        // A name is taken as typed, wildcards and all: Windows' runtime would
        // otherwise hand the program the file the pattern matches.
        {"--module " + quoted(wildcard), "", "2>&1", 1, "talorvex-chat: cannot load the module " + wildcard + ": ..."},
        {"--module " + quoted(folder), "", "2>&1", 1,
         "talorvex-chat: cannot load the module " + folder + ": it is a folder, not a module: use ..."},
        {"--module " + quoted(TALORVEX_NOT_A_PLUGIN_PATH), "", "2>&1", 1,
         "talorvex-chat: the module " + std::string(TALORVEX_NOT_A_PLUGIN_PATH) + " does not export ts3plugin_name\n"},
        {"--trace /nonexistent/trace.txt" + module, "", "2>&1", 1,
         "talorvex-chat: cannot keep the trace: cannot open /nonexistent/trace.txt: No such file or directory\n"},
        {"--module " + quoted(""), "", "2>&1", 2, "talorvex-chat: option --module needs a value, not an empty one\n"},
        {"--trace " + quoted("") + module, "", "2>&1", 2,
         "talorvex-chat: option --trace needs a value, not an empty one\n"},
    };
    for (const Case& c : cases) {
        const ChatRun run = runChat(c.arguments, c.input, c.outputs);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        if (c.output.ends_with("...")) {
            EXPECT_TRUE(run.output.starts_with(c.output.substr(0, c.output.size() - 3))) << run.output;
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
        } else {
            EXPECT_EQ(run.output, c.output) << c.arguments;
        }
    }
}

// Whatever another participant types reaches the screen without one control
// character; what cannot be sent or answered says so.
TEST(ChatPipeTest, TypedTextIsShownSafelyAndSilenceIsExplained) {
    const std::string module = "--raw --module " + quoted(TALORVEX_MODULE_PATH);
    const std::pair<std::string, std::string> cases[] = {
        {"/nick \x1b[31mevil\n", "-- /nick: a name cannot hold control characters\n"},
        {"/nick two words\n",
         "-- /nick: a name has no spaces (two words is more than one word); for example "
         "/nick alice_smith\n"},
        // A script saved by a Windows editor starts with a byte order mark.
        {"\xef\xbb\xbf/nick Jos\xc3\xa9\n", "-- you are now sending as Jos\xc3\xa9 ("},
        {"\xef\xbb\xbf(1d1)\n", "[channel] you: (1d1)\n[channel] you (via Talorvex): [B]{1D1}"},
        // Past the start of the input the mark is text, and invisible.
        {"hi\n\xef\xbb\xbf(1d6)\n",
         "-- no reply: the message begins with U+FEFF, which shows as nothing, before "
         "its \"(\"; a dice command must be the very start of the message\n"},
        {"\xe2\x80\x8b(1d6)\n", "-- no reply: the message begins with U+200B, which shows"},
        {" (1d6)\n",
         "-- no reply: the message begins with a space before its \"(\"; a dice command must be the very start of the "
         "message\n"},
        {"\x0c(1d6)\n", "-- no reply: the message begins with a control character (U+000C) before its \"(\""},
        {"\x1f(1d6)\n", "-- no reply: the message begins with a control character (U+001F) before its \"(\""},
        {"\x7f(1d6)\n", "-- no reply: the message begins with a control character (U+007F) before its \"(\""},
        {"\xc2\x9f(1d6)\n", "-- no reply: the message begins with a control character (U+009F) before its \"(\""},
        {"\xc2\xa0(1d6)\n", "-- no reply: the message begins with U+00A0, which shows as nothing, before its \"(\""},
        {"/nick " + std::string(33, 'n') + "\n", "-- /nick: a name has at most 32 characters\n"},
        // Characters are counted, not bytes: 32 of "\xc3\xa9" is a name.
        {"/NICK " + repeated("\xc3\xa9", 32) + "\n", "-- you are now sending as " + repeated("\xc3\xa9", 32) + " ("},
        {"/nick " + repeated("\xc3\xa9", 33) + "\n", "-- /nick: a name has at most 32 characters\n"},
        {"/nick \xff\xfe\n", "-- /nick: a name is UTF-8 text, and this one is not\n"},
        {"/nick a\x9b"
         "b\n",
         "-- /nick: a name is UTF-8 text, and this one is not\n"},
        {"/nick a\xc2\x9b"
         "b\n",
         "-- /nick: a name cannot hold control characters\n"},
        // Five zero-width spaces look like no name; a right-to-left override
        // would reverse the rest of every line the name starts.
        {"/nick " + repeated("\xe2\x80\x8b", 5) + "\n", "-- /nick: a name needs at least one visible character\n"},
        {"/nick \xe3\x80\x80\xc2\xa0\n", "-- /nick: a name needs at least one visible character\n"},
        {"/nick bob\xe2\x80\xaetxt.exe\n",
         "-- /nick: a name cannot hold characters that change the direction of text\n"},
        {"/nick \xe2\x81\xa6x\n", "-- /nick: a name cannot hold characters that change the direction of text\n"},
        {"/nick \xd8\xb9\xd9\x84\xd9\x8a\n", "-- you are now sending as \xd8\xb9\xd9\x84\xd9\x8a ("},
        {"bad \x9b"
         "31m bytes\n",
         "[channel] you: bad <0x9B>31m bytes\n"},
        {"//help me\n", "[channel] you: /help me\n"},
        // A script written on Windows: the line break is not part of the message.
        {"(d6) from a Windows file\r\n", "[channel] you: (d6) from a Windows file\n"},
        // Ctrl-Z is a byte like any other, not the end of the input.
        {"hi \x1a there\n(1d1)\n", "[channel] you: hi ^Z there\n[channel] you: (1d1)\n"},
        {"/Private\n", "-- messages now go to you privately"},
        {"(edited) call +44 20 7946 0958\n", "-- no reply: not a dice command the module reads"},
        {"hello \x1b[2J\x07 world\n", "[channel] you: hello ^[[2J^G world\n"},
        {"caf\xc3\xa9 \xc2\x9b"
         "31m\n",
         "[channel] you: caf\xc3\xa9 <U+009B>31m\n"},
        {std::string("(1d1)\0(1d1)\n", 12),
         "-- not sent: the line holds a NUL byte, which a chat message cannot carry\n"},
        {"(d6)\n", "-- no reply: not a dice command the module reads; --trace FILE shows how it was read\n"},
    };
    for (const auto& [input, expected] : cases) {
        const ChatRun run = runChat(module, input);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(expected), std::string::npos) << "expected " << expected << "in:\n" << run.output;
        EXPECT_EQ(run.output.find_first_of("\x1b\x07\x9b"), std::string::npos) << run.output;
    }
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
    const std::string script =
        "(printf '(1d1)\\n'; i=0; while ! " + answered + " && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done; " +
        answered + " && echo answered || echo unanswered) | " + TALORVEX_EMULATOR + " " + quoted(TALORVEX_CHAT_PATH) +
        " --raw --module " + quoted(TALORVEX_MODULE_PATH) + " > " + out;
    EXPECT_EQ(std::system(script.c_str()), 0);
    const std::string transcript = talorvex::testing::readFile(ownTempFile("answers.txt"));
    EXPECT_NE(transcript.find("[channel] you: answered\n"), std::string::npos) << transcript;
#endif
}

// A script's lines that arrive while /stats rolls wait for it: watching for
// Ctrl-C never reads the input.
TEST(ChatPipeTest, LinesArrivingDuringStatsAreReadAfterIt) {
    TALORVEX_NOT_ON_WINDOWS("the slow script is a POSIX shell's");
#if !defined(_WIN32)
    const std::string out = ownTempFile("after-stats.txt");
    const std::string script = "(printf '/stats (1d6) 1000000\\n'; sleep 0.2; printf '(1d1)\\n') | " +
                               std::string(TALORVEX_EMULATOR) + " " + quoted(TALORVEX_CHAT_PATH) + " --raw --module " +
                               quoted(TALORVEX_MODULE_PATH) + " > " + quoted(out);
    EXPECT_EQ(std::system(script.c_str()), 0);
    const std::string transcript = talorvex::testing::readFile(out);
    EXPECT_NE(transcript.find("Rolled (1d6) 1000000 times"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("[channel] you (via Talorvex): [B]{1D1}[/B] = "), std::string::npos) << transcript;
#endif
}

// Ctrl-C belongs to /stats only while it rolls: a script's host waiting for
// input, before any /stats or after one, ends on it as any program of a
// pipeline does.
TEST(ChatPipeTest, CtrlCEndsAScriptsHostWaitingForInput) {
    TALORVEX_NOT_ON_WINDOWS("the signal is a POSIX one");
#if !defined(_WIN32)
    const std::pair<std::string, std::string> linesAndAnswers[] = {
        {"(1d1)", "via Talorvex"},
        {"/stats (1d6) 100", "Verdict"},
    };
    for (const auto& [line, answer] : linesAndAnswers) {
        // Ctrl-C comes once the answer is out, while the script's input is
        // still open; the input ends a second later.
        const std::string out = quoted(ownTempFile("ctrl-c-" + answer.substr(0, 3) + ".txt"));
        const std::string answered = "i=0; while ! grep -q '" + answer + "' " + out +
                                     " 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done";
        const std::string script = "(printf '" + line + "\\n'; " + answered + "; sleep 1) | " +
                                   std::string(TALORVEX_EMULATOR) + " " + quoted(TALORVEX_CHAT_PATH) +
                                   " --raw --module " + quoted(TALORVEX_MODULE_PATH) + " > " + out + " & " + answered +
                                   "; kill -INT $!; wait $!; exit $?";
        const int status = std::system(script.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << line << ": " << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT) << line;
    }
#endif
}

// A module cut short (a download broken off) is named as such, with the
// bytes a whole one has and the download to take, before it is loaded:
// Linux maps it unread and stops the program at the first touch of what is
// missing, and Windows' loader says only that it is no valid program.
TEST(ChatPipeTest, AModuleCutShortIsRefusedWithAReason) {
    const std::string module = talorvex::testing::readFile(TALORVEX_MODULE_PATH);
    const std::string cut = ownTempFile("cut-module");
    std::ofstream(cut, std::ios::binary) << module.substr(0, 4096);
    const ChatRun run = runChat("--module " + quoted(cut), "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(run.output.starts_with("talorvex-chat: cannot load the module " + cut + ": it is a ")) << run.output;
    EXPECT_NE(
        run.output.find(" cut short (4096 of at least " + std::to_string(module.size()) + " bytes): use talorvex."),
        std::string::npos)
        << run.output;
}

// --trace given the module's own file, however spelled, would empty the
// module the program has loaded: it is refused, and the module kept.
TEST(ChatPipeTest, TheModuleItselfIsNoTraceFile) {
    const std::string module = talorvex::testing::readFile(TALORVEX_MODULE_PATH);
    const std::string path = TALORVEX_MODULE_PATH;
    const std::string copy = ownTempFile("own-module" + path.substr(path.rfind('.')));
    std::ofstream(copy, std::ios::binary) << module;
    const std::string folder = copy.substr(0, copy.find_last_of("/\\") + 1);
    for (const std::string& trace : {copy, folder + "." + copy.substr(folder.size() - 1)}) {
        const ChatRun run = runChat("--module " + quoted(copy) + " --trace " + quoted(trace), "(1d6)\n");
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(run.output, "talorvex-chat: cannot keep the trace: " + trace + " is the module itself\n");
        EXPECT_EQ(talorvex::testing::readFile(copy), module) << trace;
    }
}

// A module that does not load leaves the file named for its trace alone.
TEST(ChatPipeTest, TheTraceFileIsOpenedOnlyOnceTheModuleLoaded) {
    const std::string tracePath = ownTempFile("kept.txt");
    std::ofstream(tracePath, std::ios::binary) << "an earlier trace\n";
    const ChatRun run = runChat("--module /nonexistent/talorvex.so --trace " + quoted(tracePath), "");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(talorvex::testing::readFile(tracePath), "an earlier trace\n");
}

// A trace asked for where the program's own output or error goes, however
// that file is named, is written through that output: what the file held
// stays, and the trace and the transcript reach it in the order written.
TEST(ChatPipeTest, ATraceIntoTheProgramsOwnOutputLosesNothingAndKeepsOrder) {
    const std::string log = ownTempFile("own-output.log");
    const std::string appended = ">>" + quoted(log);
    const std::string nowhere = std::string(" >") + talorvex::host::kNullDevice;
    struct Case {
        std::string trace;
        std::string outputs;
        bool transcript;  // the chat goes to the file too
    };
    std::vector<Case> cases{
        {log, appended, true},
        {log, appended + " 2>&1", true},
        {log, "2" + appended + nowhere, false},
    };
#if !defined(_WIN32)
    cases.push_back({"/dev/stdout", appended, true});
    cases.push_back({"/dev/fd/1", appended, true});
    cases.push_back({"/dev/stderr", appended + " 2>&1", true});
    cases.push_back({"/proc/self/fd/2", "2" + appended + nowhere, false});
#endif
    const std::string reply = "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1";
    for (const Case& c : cases) {
        std::ofstream(log, std::ios::binary) << "what the file held\n";
        const ChatRun run = runChat("--raw --module " + quoted(TALORVEX_MODULE_PATH) + " --trace " + quoted(c.trace),
                                    "(1d1)(1d1)\n", c.outputs);
        EXPECT_EQ(run.status, 0) << c.trace << " " << c.outputs << "\n" << run.output;
        const std::string held = talorvex::testing::readFile(log);
        EXPECT_TRUE(held.starts_with("what the file held\nLoaded Talorvex") ||
                    held.starts_with("what the file held\nRandomNumber Test: "))
            << c.trace << " " << c.outputs << "\n"
            << held;
        std::vector<std::string> order{"PLUGIN: onTextMessageEvent 1 2 1 you (1d1)(1d1) 0\n", ">" + reply + "<\n",
                                       "More!PLUGIN: onTextMessageEvent 1 2 1 you (1d1) 0\n", ">" + reply + "<\n"};
        if (c.transcript) {
            order = {"[channel] you: (1d1)(1d1)\n",
                     order[0],
                     order[1],
                     "[channel] you (via Talorvex): " + reply + "\n",
                     order[2],
                     order[3],
                     "[channel] you (via Talorvex): " + reply + "\n"};
        }
        EXPECT_TRUE(talorvex::testing::holdsInOrder(held, order)) << c.trace << " " << c.outputs;
    }
}

TEST(ChatPipeTest, NewNamesAreRefusedOnceEveryClientIdIsTaken) {
    std::string input;
    for (int name = 2; name <= 65535; ++name) {
        input += "/nick n" + std::to_string(name) + "\n";
    }
    input += "/nick onemore\n/nick n7\n";
    const ChatRun run = runChat("--raw --module " + quoted(TALORVEX_MODULE_PATH), input);
    EXPECT_NE(run.output.find("-- you are now sending as n65535 (a new client, id 65535)\n"
                              "-- /nick: every client id is taken; use a name you had before\n"
                              "-- you are now sending as n7 (client id 7)\n"),
              std::string::npos)
        << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 400));
}

TEST(ChatPipeTest, WriteErrorsEndTheSessionWithTheSystemsReason) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoFailingDevice);
    const std::string module = " --module " + quoted(TALORVEX_MODULE_PATH);
    const ChatRun trace = runChat("--trace /dev/full" + module, "(1d6)\n", "2>&1 >/dev/null");
    EXPECT_EQ(trace.status, 1);
    EXPECT_EQ(trace.output, "talorvex-chat: cannot write the trace to /dev/full: No space left on device\n");
    // The greeting already fails: the module hears no line.
    const std::string tracePath = ownTempFile("full-chat-trace.txt");
    const ChatRun chat = runChat(module + " --trace " + quoted(tracePath), "(1d6)\n", "2>&1 >/dev/full");
    EXPECT_EQ(chat.status, 1);
    EXPECT_EQ(chat.output, "talorvex-chat: cannot write the chat: No space left on device\n");
    EXPECT_EQ(talorvex::testing::readFile(tracePath).find("(1d6)"), std::string::npos);
    // Standard error closed (and descriptor 3 left open beside it): the
    // failure is no line of the chat.
    const ChatRun unheard = runChat("--trace /dev/full" + module, "(1d6)\n", "3>/dev/null 2>&-");
    EXPECT_EQ(unheard.status, 1);
    EXPECT_EQ(unheard.output.find("cannot write"), std::string::npos) << unheard.output;
    // Standard output closed: the chat is not sent to whatever file takes
    // its place.
    const ChatRun closed = runChat(module, "(1d6)\n", "2>&1 >&-");
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.output, "talorvex-chat: cannot write the chat: Bad file descriptor\n");
}

// The module's last words (at the connection's end and at shutdown) are
// what fills its trace file: the session still ends in failure. A line of
// padding brings the trace to just short of the limit on file sizes.
TEST(ChatPipeTest, ATraceFullOnlyAtTheEndIsStillAFailure) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoFailingDevice);
    const std::string tracePath = ownTempFile("last-words-trace.txt");
    const std::string arguments =
        "--raw --module " + quoted(TALORVEX_LIFECYCLE_MODULE_PATH) + " --trace " + quoted(tracePath);
    ASSERT_EQ(runChat(arguments, "x\n", ">/dev/null 2>&1").status, 0);
    const std::string whole = talorvex::testing::readFile(tracePath);
    const std::size_t lastWords = whole.rfind("status 1 0\n");
    constexpr std::size_t kLimit = 512;  // one block of `ulimit -f`
    ASSERT_NE(lastWords, std::string::npos) << whole;
    ASSERT_LT(lastWords, kLimit - 8) << whole;
    const std::string padding(1 + (kLimit - 8 - lastWords), 'x');
    const ChatRun run = runChat(arguments, padding + "\n", "2>&1 >/dev/null", "trap '' XFSZ; ulimit -f 1; ");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output, "talorvex-chat: cannot write the trace to " + tracePath + ": File too large\n");
    EXPECT_EQ(talorvex::testing::readFile(tracePath).size(), kLimit);
}

// The chat's file fills up mid-session (a limit on file sizes here): the
// session ends at that line, once, and the module hears nothing more. (The
// trace goes to the test's pipe, which no such limit stops.)
TEST(ChatPipeTest, AChatThatFillsUpMidSessionEndsThere) {
    TALORVEX_NOT_ON_WINDOWS(talorvex::testing::kNoFailingDevice);
    const std::string chatPath = ownTempFile("filled-chat.txt");
    std::string input;
    for (int line = 1; line <= 40; ++line) {
        input += "(1d1) line " + std::to_string(line) + "\n";
    }
    const ChatRun run = runChat("--module " + quoted(TALORVEX_MODULE_PATH) + " --trace /dev/stderr", input,
                                "2>&1 >" + quoted(chatPath), "trap '' XFSZ; ulimit -f 2; ");
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string message = "talorvex-chat: cannot write the chat: File too large\n";
    const std::size_t at = run.output.find(message);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(message, at + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("(1d1) line 40"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("(1d1) line 2 "), std::string::npos) << run.output;
    std::remove(chatPath.c_str());
}

// `talorvex-chat | head -1`: once the reader has what it wants, the host
// ends as such programs do, without a word.
TEST(ChatPipeTest, AClosedOutputEndsTheSessionQuietly) {
    const std::string inputPath = ownTempFile("closed-output-input.txt");
    const std::string errors = ownTempFile("closed-output-errors.txt");
    std::string input;
    for (int line = 0; line < 2000; ++line) {
        input += "(1d6)\n";
    }
    std::ofstream(inputPath, std::ios::binary) << input;
#if defined(_WIN32)
    const std::string shellHandsOver;
#else
    // The shell hands over to the host, so that its end is the host's own.
    const std::string shellHandsOver = "exec ";
#endif
    std::FILE* pipe =
        openPipe(asShellCommand(shellHandsOver + TALORVEX_EMULATOR + " " + quoted(TALORVEX_CHAT_PATH) + " --module " +
                                quoted(TALORVEX_MODULE_PATH) + " < " + quoted(inputPath) + " 2>" + quoted(errors)));
    ASSERT_NE(pipe, nullptr);
    char line[64];
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
#if defined(_WIN32)
    EXPECT_EQ(_pclose(pipe), 141);
#else
    // Ended by SIGPIPE, as the programs of a pipeline are. An emulator may
    // end with the status instead.
    const int status = pclose(pipe);
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
                (!std::string(TALORVEX_EMULATOR).empty() && WIFEXITED(status) && WEXITSTATUS(status) == 141))
        << status;
#endif
    EXPECT_EQ(talorvex::testing::readFile(errors), "");
}

// A reader that takes what it wants and leaves (`talorvex-chat | head -1`),
// at any point of a session: the host ends as such programs do, without a
// word, whether its next write is the greeting, a reply or the report of a
// /stats run. What follows the point is more than a pipe holds, so the host
// is still writing when the reader has gone.
TEST(ChatPipeTest, AReaderLeavingAtAnyPointEndsTheSessionQuietly) {
    const std::string more = repeated("(1000d1)\n", 40);  // about 1.3 MB of replies
    struct Case {
        const char* point;
        std::string input;
        int linesRead;
        const char* lastLineRead;  // what shows that the reader left there
    };
    const Case cases[] = {
        {"before reading a line", "(3d6+4)\n" + more, 0, ""},
        {"after the first line", "(3d6+4)\n(1d6)\n/stats (3d6) 1000\n" + more, 1, "Loaded Talorvex "},
        {"after a reply", "(3d6+4)\n(1d6)\n" + more, 8, "[channel] you (via Talorvex): [B]{3D6}[/B] = ["},
        // The host's next write is likely the report, as the rolls take a
        // while; later ones show the same end.
        {"while /stats rolls", "(1d1)\n/stats (3d6) 200000\n" + more, 8,
         "[channel] you (via Talorvex): [B]{1D1}[/B] = "},
    };
#if defined(_WIN32)
    const std::string shellHandsOver;
#else
    // The shell hands over to the host, so that its end is the host's own.
    const std::string shellHandsOver = "exec ";
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        const std::string inputPath = ownTempFile("leaving-reader-input.txt");
        const std::string errors = ownTempFile("leaving-reader-errors.txt");
        std::ofstream(inputPath, std::ios::binary) << c.input;
        std::FILE* pipe = openPipe(
            asShellCommand(shellHandsOver + TALORVEX_EMULATOR + " " + quoted(TALORVEX_CHAT_PATH) + " --module " +
                           quoted(TALORVEX_MODULE_PATH) + " < " + quoted(inputPath) + " 2>" + quoted(errors)));
        ASSERT_NE(pipe, nullptr);
        // Read byte by byte, so that the reader takes those lines and no more.
        std::setvbuf(pipe, nullptr, _IONBF, 0);
        std::string taken;
        for (int read = 0; read < c.linesRead;) {
            const int byte = std::fgetc(pipe);
            ASSERT_NE(byte, EOF) << "the host ended early:\n" << taken;
            taken += static_cast<char>(byte);
            read += byte == '\n' ? 1 : 0;
        }
        // The last line taken begins after the line break before its own.
        const std::string lastLine = taken.substr(taken.find_last_of('\n', taken.size() - 2) + 1);
        EXPECT_TRUE(lastLine.starts_with(c.lastLineRead)) << taken;
#if defined(_WIN32)
        EXPECT_EQ(_pclose(pipe), 141);
#else
        // Ended by SIGPIPE, as the programs of a pipeline are. An emulator
        // may end with the status instead.
        const int status = pclose(pipe);
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) ||
                    (!std::string(TALORVEX_EMULATOR).empty() && WIFEXITED(status) && WEXITSTATUS(status) == 141))
            << status;
#endif
        EXPECT_EQ(talorvex::testing::readFile(errors), "");
    }
}

// A program in a folder whose path is longer than the system will name
// cannot find its own folder, nor the module beside it: it says so.
TEST(ChatPipeTest, AProgramTooDeepToNameItsFolderEndsWithAReason) {
    TALORVEX_NOT_ON_WINDOWS("the deep folder is made by a POSIX shell");
#if !defined(_WIN32)
    const std::string top = ownTempFile("deep");
    const std::string level(200, 'd');
    const std::string chat = TALORVEX_CHAT_PATH;
    const std::string script = "rm -rf " + quoted(top) + " && mkdir " + quoted(top) + " && cd " + quoted(top) +
                               " && for i in $(seq 22); do mkdir " + level + " && cd -P " + level +
                               " || exit 99; done && cp " + quoted(chat) + " . && echo '(1d1)' | " + TALORVEX_EMULATOR +
                               " ./" + chat.substr(chat.rfind('/') + 1) + " --raw 2>&1";
    const ChatRun run = runCommand(script);
    std::system(("rm -rf " + quoted(top)).c_str());
    if (!std::string(TALORVEX_EMULATOR).empty() && run.status == 0) {
        GTEST_SKIP() << "the emulator named the program's folder itself";
    }
    EXPECT_EQ(run.status, 1) << run.output;
    // (A sanitized build warns first that it cannot name the program either.)
    EXPECT_NE(run.output.find("talorvex-chat: cannot load the module talorvex.so: "), std::string::npos) << run.output;
#endif
}

// Standard input closed (`<&-`) is input that has ended; the module file
// then opens as descriptor 0.
TEST(ChatPipeTest, AClosedInputIsAnEndedOne) {
    TALORVEX_NOT_ON_WINDOWS("closing a descriptor is a POSIX shell's");
    const ChatRun run = runChat("--raw --module " + quoted(TALORVEX_MODULE_PATH), "", "<&- 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.output.ends_with("This is your private dice rolling area.\n")) << run.output;
}

TEST(ChatPipeTest, AModuleNamedWithoutAFolderIsTheFileInTheCurrentFolder) {
    const std::string path = TALORVEX_MODULE_PATH;
    const std::size_t split = path.find_last_of("/\\");
    const ChatRun run = runChat("--raw --module " + path.substr(split + 1), "(1d1)\n", "2>&1",
                                kChangeFolder + quoted(path.substr(0, split)) + " && ");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Loaded Talorvex " TALORVEX_VERSION), std::string::npos) << run.output;
}

// As the zips and tools/chat start it: no --module, the module beside the
// program, whatever the current folder.
TEST(ChatPipeTest, WithoutModuleTheOneBesideTheProgramLoadsFromAnyFolder) {
    const std::string elsewhere = ::testing::TempDir();
    const ChatRun run = runChat("--raw", "(1d1)\n", "2>&1", kChangeFolder + quoted(elsewhere) + " && ");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Loaded Talorvex " TALORVEX_VERSION), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[channel] you (via Talorvex): [B]{1D1}[/B] = "), std::string::npos) << run.output;
}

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

TEST(ChatPipeTest, StatisticsOfRollsThroughTheModule) {
    const std::string module = "--raw --module " + quoted(TALORVEX_MODULE_PATH);
    const std::string tracePath = ownTempFile("stats-trace.txt");
    const ChatRun run =
        runChat(module + " --trace " + quoted(tracePath),
                "/stats (2d6+1) 3000\n/stats (1001d6) 10\n/stats (1d0) 5\n/stats (1d6)\n/stats (1d6) 0\n"
                "/stats (1d6)(1d6) 5\n(1d4)\n");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* expected : {
             "Rolled (2d6+1) 3000 times through the module: 2 dice of 6 sides each time.\n",
             "Totals (with the modifier +1): # rolled, | where fair dice put the bar's end\n",
             "Chi-square for the faces: ",
             "Chi-square for the totals: ",
             "Verdict: at the 1% level, ",
             "[channel] you (via Talorvex): [B]{1001D6}[/B] = not rolled: at most 1000 dice\n"
             "-- /stats: the module would not roll (1001d6); its answer is above\n",
             "-- /stats: the module did not answer (1d0): it is not a dice command the module reads\n",
             "-- /stats needs a dice command and a number of rolls, for example /stats (3d6) 100000\n",
             "-- /stats: the number of rolls must be from 1 to 10000000\n",
             "-- /stats: (1d6)(1d6) did not get exactly one dice reply; give one command\n",
         }) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << "missing: " << expected << "\nin:\n" << run.output;
    }
    // The rolls are not shown one by one, and a script gets no progress line.
    for (const char* unexpected : {"[channel] you: (2d6+1)", "-- rolling", "\x1b"}) {
        EXPECT_EQ(run.output.find(unexpected), std::string::npos) << unexpected << " in:\n" << run.output;
    }
    // The lowest total, 2 + 1, is the histogram's first row.
    EXPECT_NE(run.output.find("\n   3 #"), std::string::npos) << run.output;
    // As narrow as a terminal gets: every line of the report fits.
    const ChatRun narrow = runChat(module, "/stats (2d6+1) 3000\n", "2>&1", kColumns40);
    const std::size_t reportStart = narrow.output.find("Rolled (2d6+1)");
    ASSERT_NE(reportStart, std::string::npos) << narrow.output;
    for (std::size_t at = reportStart, end; (end = narrow.output.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = narrow.output.substr(at, end - at);
        EXPECT_LT(line.size(), 40u) << line;
    }
    // Each histogram row, totals 3 to 13, is one line of the screen.
    const std::size_t rows = narrow.output.find("\n   3 #");
    ASSERT_NE(rows, std::string::npos) << narrow.output;
    for (std::size_t at = rows + 1, end;
         (end = narrow.output.find('\n', at)) < narrow.output.find("Chi-square for the t"); at = end + 1) {
        EXPECT_NE(narrow.output.substr(at, end - at).find("  fair "), std::string::npos)
            << narrow.output.substr(at, end - at);
    }
    // A run's rolls stay out of the trace, which says so; the trace goes on
    // after it.
    const std::string trace = talorvex::testing::readFile(tracePath);
    EXPECT_NE(trace.find("-- talorvex-chat: the 3000 rolls of /stats (2d6+1) are left out of this trace\n"),
              std::string::npos)
        << trace;
    EXPECT_EQ(trace.find("Dice: 2 D 6"), std::string::npos) << trace.substr(0, 2000);
    EXPECT_NE(trace.find("Dice: 1 D 4"), std::string::npos) << trace.substr(0, 2000);

    const ChatRun option = runChat(module + " --stats " + quoted("(1d20)") + " 500", "(1d6)\n");
    EXPECT_EQ(option.status, 0) << option.output;
    EXPECT_NE(option.output.find("Rolled (1d20) 500 times"), std::string::npos) << option.output;
    EXPECT_EQ(option.output.find("[channel] you: (1d6)"), std::string::npos) << "--stats leaves without reading input";
    EXPECT_EQ(runChat(module + " --stats " + quoted("(1d20)") + " none", "").status, 2);
    // A command the module will not roll tells the shell so.
    const ChatRun refused = runChat(module + " --stats " + quoted("(1001d6)") + " 5", "");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("-- /stats: the module would not roll (1001d6)"), std::string::npos)
        << refused.output;
}

}  // namespace
