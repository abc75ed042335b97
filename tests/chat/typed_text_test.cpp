// What is typed: text from others shown without a control character, a
// message that gets no reply explained, names for /nick refused with the
// reason, up to the last client id.
// Driven through pipes, as a script drives the host: the shell runs it with
// its input from a file and its output read back (tests/support/pipe_runner.h).
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/pipe_runner.h"

namespace {

using talorvex::testing::ChatRun;
using talorvex::testing::quoted;
using talorvex::testing::repeated;
using talorvex::testing::runChat;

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

}  // namespace
