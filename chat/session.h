// One chat session with the loaded module: the person at the terminal types
// messages as the current sender to the current target, and sees the
// conversation, the module's replies and the host log as a transcript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "chat/interrupts.h"
#include "chat/stats_run.h"
#include "chat/trace_pause.h"
#include "host/client_table.h"
#include "host/module_loader.h"
#include "protocol/host_protocol.h"
#include "stats/roll_statistics.h"

namespace talorvex::chat {

class ChatSession final : public host::ClientServices, private StatsSession {
public:
    static constexpr ConnectionId kConnection = 1;
    static constexpr ClientId kOwnId = 1;
    // Client ids are 16 bits, 0 is nobody: this many names fit in a session.
    static constexpr std::size_t kLastClientId = 65535;
    static constexpr std::size_t kLongestName = 32;

    // out receives the transcript; render shows markup as bold and colour.
    // interrupts, when given, tells of Ctrl-C: a statistics run then stops
    // and shows what it has. tracePause, when given, leaves the rolls of a
    // statistics run out of the module's trace.
    ChatSession(const host::PluginExports& module, std::FILE* out, bool render, InterruptWatch* interrupts = nullptr,
                TracePause* tracePause = nullptr);

    // What the session writes reaches the screen when its owner flushes it
    // (and checks the write), after each of these.
    //
    // Shows who the module is, hands it the table, starts it, and brings the
    // connection up.
    void start();
    // One typed line, without its line break: a chat message or a /command.
    // False means leave.
    bool handleLine(const std::string& line, bool echo);
    // Takes the connection down and stops the module.
    void finish();

    std::string prompt() const;

    // A statistics run in this session (stats_run.h says what it does).
    StatsOutcome runStats(const stats::StatsRequest& request);

    // The client's services, as the module reaches them through the table.
    void log(const std::string& message, int level, const std::string& channel, std::uint64_t logId) override;
    unsigned int sendPrivate(std::uint64_t connectionId, const std::string& text, std::uint16_t recipient) override;
    unsigned int sendChannel(std::uint64_t connectionId, const std::string& text, std::uint64_t channel) override;
    unsigned int sendServer(std::uint64_t connectionId, const std::string& text) override;
    unsigned int ownClientId(std::uint64_t connectionId, std::uint16_t& id) override;

    // What follows a command's name.
    enum class Takes {
        Nothing,   // "/quit": anything after it is refused, not ignored
        Argument,  // "/nick NAME": after a space, trimmed
        Text,      // "//text": the rest of the line as typed, right after the name
    };
    // One slash command: what is typed, what follows it (an example where
    // it helps), the help and the handler, all in one row of commands().
    struct Command {
        std::string name;  // "/nick"
        Takes takes;
        std::string example;  // what /help shows after the name: "NAME"; empty when it takes nothing
        std::string help;     // one or more lines, without the last line break
        void (ChatSession::*handler)(const std::string& argument);
    };
    // Every slash command, in the order /help lists them.
    static const std::vector<Command>& commands();

private:
    void sendCollected(const std::string& text, stats::ReplyCollector& collector) override;
    void showModuleReply(const std::string& text) override;
    void sendMessage(const std::string& text, bool echo);
    // A typed chat message: sent, and explained when it gets no reply.
    void say(const std::string& message);
    // Why a message got no reply, when it looks like a dice command.
    void explainSilence(const std::string& message);
    void handleCommand(const std::string& line);
    // The commands' handlers, each given what followed the command.
    void quit(const std::string& argument);
    void help(const std::string& argument);
    void toChannel(const std::string& argument);
    void toPrivate(const std::string& argument);
    void toServer(const std::string& argument);
    void stats(const std::string& argument);
    void sendSlashed(const std::string& text);
    void setTarget(TargetMode target);
    void setSender(const std::string& name);
    std::string nameOf(std::uint16_t id) const;
    void show(const std::string& where, const std::string& who, const std::string& text, bool fromModule);
    void setNick(const std::string& name);
    void notice(const std::string& text);
    // A reply the module sent: shown, or collected while statistics run.
    void deliver(const std::string& where, const std::string& who, const std::string& text);

    const host::PluginExports& module_;
    std::FILE* out_;
    bool render_;
    TargetMode target_ = kTargetChannel;
    std::string senderName_ = "you";
    std::uint16_t senderId_ = kOwnId;
    std::map<std::string, std::uint16_t> ids_{{"you", kOwnId}};
    bool quit_ = false;
    bool echo_ = false;  // whether the line being handled is shown by the session (the reader did not show it)
    InterruptWatch* interrupts_;
    TracePause* tracePause_;
    std::string moduleName_;  // as the module calls itself, for "(via NAME)"
    long replies_ = 0;        // sent by the module, so far
    // While statistics are gathered, replies go here instead of the screen.
    stats::ReplyCollector* collecting_ = nullptr;
};

}  // namespace talorvex::chat
