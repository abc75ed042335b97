// Loads the built module the way a client does and plays a short session
// through its exported functions.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plugin/plugin.h"

namespace {

// One call the module made into a host function, kept whole so calls compare with the defaulted ==
// and print on failure; for a log call, connectionId holds the log id and text the message, and
// addressee is 0 wherever the function takes no recipient or channel.
struct Sent {
    std::string what;  // which host function
    std::uint64_t connectionId;
    std::string text;
    std::uint64_t addressee;
    bool operator==(const Sent&) const = default;
};

// Lets a failed EXPECT_EQ on a Sent show the call, and prints the full call list when the test
// fails.
std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << s.what << "(" << s.connectionId << ", \"" << s.text << "\", " << s.addressee << ")";
}

// The host's side of the session: everything the module called, in order.
std::vector<Sent> g_calls;
// Returned by each of the three send functions; set to 1 for one message on connection 2, where a
// failed send must end in a log call.
unsigned int g_sendResult = 0;
// Nonzero makes the own-id query fail without writing the id; once set, it holds for the rest of
// the session.
unsigned int g_ownIdResult = 0;
constexpr std::uint16_t kOwnId = 21;

extern "C" {
// Level and channel go into what, as in "log/1/Plugin", and the log id into connectionId.
unsigned int hostLog(const char* message, int level, const char* channel, std::uint64_t logId) {
    g_calls.push_back({"log/" + std::to_string(level) + "/" + channel, logId, message, 0});
    return 0;
}
unsigned int hostSendPrivateText(std::uint64_t connectionId, const char* text, std::uint16_t recipient,
                                 const char* returnCode) {
    // A non-null return code is recorded as "+code"; none of the expected calls carries one.
    g_calls.push_back({returnCode ? "private+code" : "private", connectionId, text, recipient});
    return g_sendResult;
}
unsigned int hostSendChannelText(std::uint64_t connectionId, const char* text, std::uint64_t channel,
                                 const char* returnCode) {
    g_calls.push_back({returnCode ? "channel+code" : "channel", connectionId, text, channel});
    return g_sendResult;
}
unsigned int hostSendServerText(std::uint64_t connectionId, const char* text, const char* returnCode) {
    g_calls.push_back({returnCode ? "server+code" : "server", connectionId, text, 0});
    return g_sendResult;
}
unsigned int hostGetOwnClientId(std::uint64_t connectionId, std::uint16_t* id) {
    g_calls.push_back({"ownId", connectionId, "", 0});
    // Only a successful query writes the id, so the module must go by the result to know whether
    // the id is real.
    if (g_ownIdResult == 0) {
        *id = kOwnId;
    }
    return g_ownIdResult;
}
}

// Resolves an export by its undecorated name, typed like the declaration.
template <class Function>
Function* resolve(void* module, const char* name) {
    // dlsym yields null for a name the module does not export; each result is checked before any
    // is called.
    return reinterpret_cast<Function*>(dlsym(module, name));
}

// Takes both the function type and, stringized, the symbol name from the declaration in plugin.h,
// and uses the variable module in scope where it is expanded.
#define TALORVEX_RESOLVE(name) resolve<decltype(name)>(module, #name)

// The module traces to standard output; the session collects it in a file,
// which also holds whatever the test reports until the capture ends.
class StdoutCapture {
public:
    // Members start in declaration order, so the real standard output is saved before the flush;
    // the flush sends earlier buffered text there, not into the file, before descriptor 1 is
    // pointed at the temporary file.
    StdoutCapture() : file_(std::tmpfile()), saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~StdoutCapture() { finish(); }

    // A saved_ of -1 marks the capture as ended: only the first call restores standard output and
    // reads the file, and later calls, the destructor's included, return the same text.
    std::string finish() {
        if (saved_ < 0) {
            return text_;
        }
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
        // The module's writes leave the file position at the end, so reading starts from the
        // beginning.
        std::rewind(file_);
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) {
            text_.append(chunk, n);
        }
        std::fclose(file_);
        return text_;
    }

private:
    std::FILE* file_;
    int saved_;
    std::string text_;
};

TEST(EndToEndTest, AHostSessionThroughTheExports) {
    // RTLD_NOW binds every symbol at load, so an unresolved one fails here with dlerror's message
    // rather than at some later call.
    void* module = dlopen(TALORVEX_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    StdoutCapture capture;

    const auto name = TALORVEX_RESOLVE(ts3plugin_name);
    const auto version = TALORVEX_RESOLVE(ts3plugin_version);
    const auto apiVersion = TALORVEX_RESOLVE(ts3plugin_apiVersion);
    const auto author = TALORVEX_RESOLVE(ts3plugin_author);
    const auto description = TALORVEX_RESOLVE(ts3plugin_description);
    const auto setFunctionPointers = TALORVEX_RESOLVE(ts3plugin_setFunctionPointers);
    const auto init = TALORVEX_RESOLVE(ts3plugin_init);
    const auto shutdown = TALORVEX_RESOLVE(ts3plugin_shutdown);
    const auto offersConfigure = TALORVEX_RESOLVE(ts3plugin_offersConfigure);
    const auto configure = TALORVEX_RESOLVE(ts3plugin_configure);
    const auto commandKeyword = TALORVEX_RESOLVE(ts3plugin_commandKeyword);
    const auto onConnect = TALORVEX_RESOLVE(ts3plugin_onConnectStatusChangeEvent);
    const auto onText = TALORVEX_RESOLVE(ts3plugin_onTextMessageEvent);
    for (const void* f : {(const void*)name, (const void*)version, (const void*)apiVersion, (const void*)author,
                          (const void*)description, (const void*)setFunctionPointers, (const void*)init,
                          (const void*)shutdown, (const void*)offersConfigure, (const void*)configure,
                          (const void*)commandKeyword, (const void*)onConnect, (const void*)onText}) {
        ASSERT_NE(f, nullptr);
    }

    EXPECT_EQ(apiVersion(), 7);
    EXPECT_STREQ(name(), "Talorvex");
    EXPECT_STREQ(version(), "1.0.4");
    EXPECT_STREQ(author(), "Quillmarrow");
    EXPECT_STREQ(description(),
                 "This plugin rolls dice for you and anybody else that asks.\n\nDice commands are required to begin "
                 "and end with parentheses.  For example, '(3d6+4)'.");
    ASSERT_NE(commandKeyword(), nullptr);
    EXPECT_STREQ(commandKeyword(), "");
    EXPECT_EQ(offersConfigure(), 0);
    // Called with null pointers; the trace must show offersConfigure and then configure (checked
    // below).
    configure(nullptr, nullptr);

    // Events before the table has arrived reach no host function.
    onConnect(1, 4);
    // Nothing is recorded here, so g_calls[0] comes from the first event after the table arrives.
    EXPECT_EQ(onText(1, 2, 0, 5, "bob", "uid", "(1d6)", 0), 0);

    HostFunctions table{};
    table.hostLog = hostLog;
    table.hostSendPrivateText = hostSendPrivateText;
    table.hostSendChannelText = hostSendChannelText;
    table.hostSendServerText = hostSendServerText;
    table.hostGetOwnClientId = hostGetOwnClientId;
    setFunctionPointers(table);
    // Wiping the caller's table checks that the module copied it: every later call still reaches
    // the host.
    table = HostFunctions{};  // the module keeps its own copy
    EXPECT_EQ(init(), 0);

    // Status 3 leads to no call; status 4 queries the own id and sends the welcome text to it,
    // which are calls 0 and 1.
    onConnect(1, 3);
    onConnect(1, 4);
    // A private message to the own id: another id query, then the reply to sender 5 (calls 2 and
    // 3).
    EXPECT_EQ(onText(1, 1, kOwnId, 5, "bob", "uid", "(1d20)", 0), 0);
    // Two dice expressions in one channel message give two replies, calls 4 and 5.
    EXPECT_EQ(onText(1, 2, 0, 5, "bob", "uid", "(2d8-3)(1d1+99)", 0), 0);
    EXPECT_EQ(onText(1, 3, 0, 6, "eve", "uid", "(1d1)", 0), 0);
    // A last argument of 1 and a message with null strings both lead to no call.
    EXPECT_EQ(onText(1, 2, 0, 6, "eve", "uid", "(1d1)", 1), 0);
    EXPECT_EQ(onText(1, 2, 0, 6, nullptr, nullptr, nullptr, 0), 0);
    g_sendResult = 1;
    EXPECT_EQ(onText(2, 2, 0, 6, "eve", "uid", "(1d1)", 0), 0);
    g_sendResult = 0;
    g_ownIdResult = 1;
    // The failed id query is logged once and nothing else follows for either expression (calls 9
    // and 10).
    EXPECT_EQ(onText(3, 1, 0, 6, "eve", "uid", "(1d1)(1d1)", 0), 0);
    onConnect(4, 4);
    shutdown();

    // The capture ends before the checks, so test output goes to the terminal; the trace goes to
    // standard error only on failure.
    const std::string trace = capture.finish();
    if (HasFailure()) {
        std::cerr << trace;
    }
    EXPECT_NE(trace.find("PLUGIN: offersConfigure\nPLUGIN: configure\n"), std::string::npos);
    EXPECT_NE(trace.find("RandomNumber Test: "), std::string::npos);
    EXPECT_NE(trace.find("<\nMore!PLUGIN: onTextMessageEvent 1 2 5 bob (1d1+99) 0\n"), std::string::npos);

    // 2 from connecting, 2 from the private roll, 3 replies, 2 from the failed send, and 2 each
    // from the two failed id queries.
    ASSERT_EQ(g_calls.size(), 13u);
    EXPECT_EQ(g_calls[0], (Sent{"ownId", 1, "", 0}));
    EXPECT_EQ(g_calls[1], (Sent{"private", 1, "This is your private dice rolling area.", kOwnId}));
    EXPECT_EQ(g_calls[2], (Sent{"ownId", 1, "", 0}));
    EXPECT_EQ(g_calls[3].what, "private");
    EXPECT_EQ(g_calls[3].addressee, 5u);
    EXPECT_TRUE(g_calls[3].text.starts_with("[B]{1D20}[/B] = [")) << g_calls[3];
    EXPECT_EQ(g_calls[4].what, "channel");
    EXPECT_EQ(g_calls[4].addressee, 5u);  // the sender's id stands in for the channel
    EXPECT_TRUE(g_calls[4].text.starts_with("[B]{2D8}[/B] = [")) << g_calls[4];
    EXPECT_EQ(g_calls[5],
              (Sent{"channel", 1, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1 + 99 = 100", 5}));
    EXPECT_EQ(g_calls[6], (Sent{"server", 1, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1", 0}));
    EXPECT_EQ(g_calls[7], (Sent{"channel", 2, "[B]{1D1}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR]] = 1", 6}));
    EXPECT_EQ(g_calls[8], (Sent{"log/1/Plugin", 2, "Error requesting send text message to channel", 0}));
    EXPECT_EQ(g_calls[9], (Sent{"ownId", 3, "", 0}));
    EXPECT_EQ(g_calls[10], (Sent{"log/1/Plugin", 3, "Error querying own client id", 0}));
    EXPECT_EQ(g_calls[11], (Sent{"ownId", 4, "", 0}));
    EXPECT_EQ(g_calls[12], (Sent{"log/1/Plugin", 4, "Error querying client ID", 0}));
    if (HasFailure()) {
        for (const Sent& call : g_calls) {
            std::cerr << call << "\n";
        }
    }
    dlclose(module);
}

}  // namespace
