/*
 * Runs one chat with a loaded module. start prints the module's own description, installs the
 * client table built on this session, calls init and raises the connection status step by step;
 * finish drops it to 0 and shuts the module down, so start comes first and finish last. Each line
 * goes through handleLine, either to a slash command from the commands() table or to the module as
 * a text message from the current sender. The module's replies come back through sendPrivate,
 * sendChannel and sendServer into deliver, which counts them and prints them, or hands them to a
 * statistics collector while sendCollected runs.
 */
#include "chat/session.h"

#include <cstdio>

#include "chat/display.h"
#include "chat/stats_request.h"
#include "chat/visible_text.h"
#include "host/platform.h"
#include "host/utf8.h"

namespace talorvex::chat {

namespace {

// The session's targets are these three; anything else is the channel, as
// it is when the session starts.
const char* targetLabel(TargetMode target) {
    switch (target) {
    case kTargetPrivate: return "private";
    case kTargetServer: return "server";
    default: return "channel";
    }
}

const char* targetDescription(TargetMode target) {
    switch (target) {
    case kTargetPrivate: return "you privately (the private dice rolling area)";
    case kTargetServer: return "the whole server";
    default: return "the channel";
    }
}

// Only ASCII letters change, so "/HELP" matches "/help" while the bytes of multibyte UTF-8
// characters pass untouched.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

// Strips spaces, tabs and carriage returns from both ends: " /nick bob \r" gives "/nick bob", and
// a string of only those gives "".
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

ChatSession::ChatSession(const host::PluginExports& module, std::FILE* out, bool render, InterruptWatch* interrupts,
                         TracePause* tracePause)
    : module_(module), out_(out), render_(render), interrupts_(interrupts), tracePause_(tracePause) {}

void ChatSession::start() {
    // A module function that returns null is shown as nothing instead of being read.
    const auto shown = [](const char* text) { return visibleText(text != nullptr ? text : "", true); };
    host::writeText(out_, "Loaded " + shown(module_.name()) + " " + shown(module_.version()) + " by " +
                              shown(module_.author()) + " (plugin interface " + std::to_string(module_.apiVersion()) +
                              ")\n" + shown(module_.description()) + "\n");
    // Kept as a copy, so that show can name the module on each of its replies.
    moduleName_ = module_.name() != nullptr ? module_.name() : "";
    // The table goes in before init, so anything init calls through it finds it in place.
    module_.setFunctionPointers(host::makeClientTable(*this));
    module_.init();
    notice("connected as \"you\" on connection 1; messages go to the channel; /help lists the commands");
    // One event per status, from 1 up to kConnectionEstablished in rising order.
    for (int status = 1; status <= kConnectionEstablished; ++status) {
        module_.onConnectStatusChangeEvent(kConnection, status);
    }
}

void ChatSession::finish() {
    // Status 0 goes out before shutdown, the reverse of start's order.
    module_.onConnectStatusChangeEvent(kConnection, 0);
    module_.shutdown();
}

std::string ChatSession::prompt() const { return std::string("[") + targetLabel(target_) + "] " + senderName_ + "> "; }

bool ChatSession::handleLine(const std::string& line, bool echo) {
    // Kept for say, which reaches sendMessage also through the "//" command and has no echo
    // argument of its own.
    echo_ = echo;
    if (line.find('\0') != std::string::npos) {
        // A chat message is a C string: it would end at the NUL unseen.
        notice("not sent: the line holds a NUL byte, which a chat message cannot carry");
    } else if (line.starts_with("/")) {
        handleCommand(line);
    } else if (!line.empty()) {
        say(line);
    }
    // False once /quit has run, which tells the caller to stop reading lines.
    return !quit_;
}

void ChatSession::say(const std::string& message) {
    // deliver bumps replies_, so an unchanged count means no reply arrived while sendMessage was
    // under way.
    const long repliesBefore = replies_;
    sendMessage(message, echo_);
    if (replies_ == repliesBefore) {
        explainSilence(message);
    }
}

void ChatSession::explainSilence(const std::string& message) {
    // A script saved with a byte order mark, or text pasted with a
    // zero-width space, looks like a dice command but begins with what
    // shows as nothing, and the module reads only from the first byte.
    const std::size_t blank = blankStartLength(message);
    // A message that starts with "(" but got no reply was not read as a command; one whose "("
    // follows a blank start gets that start named; any other silent message gets no notice.
    if (message.starts_with("(")) {
        notice("no reply: not a dice command the module reads; --trace FILE shows how it was read");
    } else if (message.compare(blank, 1, "(") == 0) {
        // Only the first character is named, even when several blank ones stand before the "(".
        const host::Utf8Character first = host::decodeUtf8At(message, 0);
        char code[16];
        // %04X pads to at least four hex digits: a byte order mark reads U+FEFF and a form feed
        // U+000C.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(first.code));
        // A space or a control character (shown as ^L or <U+0085>) is seen;
        // the rest is named by its code, as nothing shows it.
        const std::string what = first.code == ' ' ? std::string("a space")
                                 : first.code < 0x20 || (first.code >= 0x7f && first.code <= 0x9f)
                                     ? "a control character (" + std::string(code) + ")"
                                     : std::string(code) + ", which shows as nothing,";
        notice("no reply: the message begins with " + what +
               " before its \"(\"; a dice command must be the very start of the message");
    }
}

void ChatSession::sendMessage(const std::string& text, bool echo) {
    if (echo) {
        show(targetLabel(target_), target_ == kTargetPrivate ? senderName_ + " -> you" : senderName_, text, false);
    }
    // A private message is addressed to the session's own id; the other targets carry 0.
    const std::uint16_t toId = target_ == kTargetPrivate ? kOwnId : 0;
    // Both temporaries from c_str live until the call returns; the unique id comes from the name,
    // so a name taken again with /nick keeps its uid.
    module_.onTextMessageEvent(kConnection, target_, toId, senderId_, senderName_.c_str(),
                               ("uid-" + senderName_).c_str(), text.c_str(), 0);
}

const std::vector<ChatSession::Command>& ChatSession::commands() {
    // Built once, on first use. Its order is the order /help lists and handleCommand tries.
    static const std::vector<Command> kCommands{
        {"/channel", Takes::Nothing, "", "send to the channel (the default)", &ChatSession::toChannel},
        {"/private", Takes::Nothing, "", "send privately to you, as in the private dice rolling area",
         &ChatSession::toPrivate},
        {"/server", Takes::Nothing, "", "send to the whole server", &ChatSession::toServer},
        {"/nick", Takes::Argument, "NAME", "send as NAME from now on (you are \"you\")", &ChatSession::setNick},
        {"/stats", Takes::Argument, "(3d6) 100000",
         "roll a command that many times and compare with fair dice\n(Ctrl-C stops it and shows what was rolled)",
         &ChatSession::stats},
        {"/help", Takes::Nothing, "", "this list", &ChatSession::help},
        // The key that ends input differs between a Linux terminal and a
        // Windows console.
        {"/quit", Takes::Nothing, "",
         std::string("leave (so does the end of input, ") + host::kTerminalKeys.endInput + ")", &ChatSession::quit},
        // How a message that begins with "/" is sent.
        {"//", Takes::Text, "text", "send \"/text\" as a chat message", &ChatSession::sendSlashed},
    };
    return kCommands;
}

void ChatSession::handleCommand(const std::string& line) {
    // "/NICK   Alice \r" gives typed "/NICK   Alice", command "/nick" and argument "Alice".
    const std::string typed = trimmed(line);
    const std::size_t space = typed.find_first_of(" \t");
    const std::string command = lowerCase(typed.substr(0, space));
    const std::string argument = space == std::string::npos ? "" : trimmed(typed.substr(space + 1));
    for (const Command& known : commands()) {
        // A row that takes the text as typed is a prefix of the line; the
        // others are the line's first word.
        if (known.takes == Takes::Text ? !line.starts_with(known.name) : known.name != command) {
            continue;
        }
        if (known.takes == Takes::Text) {
            (this->*known.handler)(line.substr(known.name.size()));
        } else if (known.takes == Takes::Nothing && !argument.empty()) {
            notice(command + " takes nothing after it; type " + command + " alone");
        } else {
            (this->*known.handler)(argument);
        }
        return;
    }
    notice("unknown command " + command + "; /help lists the commands");
}

void ChatSession::quit(const std::string&) { quit_ = true; }

void ChatSession::help(const std::string&) {
    // "  /nick NAME" has 12 characters and is padded to 16; "  /stats (3d6) 100000" has 21, so its
    // help starts on the next line, indented 16.
    constexpr std::size_t kHelpColumn = 16;
    std::string text = "Type a line to send it as a chat message; dice commands look like (3d6+4).\n";
    for (const Command& command : commands()) {
        const char* gap = command.takes == Takes::Argument ? " " : "";
        std::string head = "  " + command.name + gap + command.example;
        // A long head gets its help on the lines below it.
        head = head.size() < kHelpColumn ? head + std::string(kHelpColumn - head.size(), ' ')
                                         : head + "\n" + std::string(kHelpColumn, ' ');
        std::string lines = command.help;
        // Each line break in a help text gets 16 spaces after it so that its next line starts in
        // the help column; the search resumes just past the break.
        for (std::size_t at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 1)) {
            lines.insert(at + 1, kHelpColumn, ' ');
        }
        text += head + lines + "\n";
    }
    host::writeText(out_, text + host::kTerminalKeys.editing);
}

// The "/" comes back in front, and say still explains a message that got no reply.
void ChatSession::sendSlashed(const std::string& text) { say("/" + text); }

void ChatSession::toChannel(const std::string&) { setTarget(kTargetChannel); }
void ChatSession::toPrivate(const std::string&) { setTarget(kTargetPrivate); }
void ChatSession::toServer(const std::string&) { setTarget(kTargetServer); }

void ChatSession::setTarget(TargetMode target) {
    target_ = target;
    // Announced even when the target does not change.
    notice(std::string("messages now go to ") + targetDescription(target_));
}

void ChatSession::stats(const std::string& argument) {
    std::string error;
    // A bad argument gets a notice and no rolls; the outcome of runStats is not used here, while
    // on the command line it becomes the exit status.
    if (const auto request = parseStatsArguments(argument, error)) {
        runStats(*request);
    } else {
        notice(error);
    }
}

void ChatSession::setNick(const std::string& name) {
    // Empty when the name is not UTF-8. The checks run in order and only the first failure is
    // reported: "a\tb" is told about the space, whatever else is wrong.
    const auto characters = characterCount(name);
    if (name.empty()) {
        notice("/nick needs one name, for example /nick alice");
    } else if (name.find_first_of(" \t") != std::string::npos) {
        notice("/nick: a name has no spaces (" + visibleText(name) + " is more than one word); for example /nick " +
               "alice_smith");
    } else if (!characters) {
        notice("/nick: a name is UTF-8 text, and this one is not");
    } else if (!isPlainText(name)) {
        notice("/nick: a name cannot hold control characters");
    } else if (holdsDirectionControls(name)) {
        notice("/nick: a name cannot hold characters that change the direction of text");
    } else if (!hasVisibleCharacter(name)) {
        notice("/nick: a name needs at least one visible character");
    } else if (*characters > kLongestName) {
        notice("/nick: a name has at most " + std::to_string(kLongestName) + " characters");
    } else if (!ids_.contains(name) && ids_.size() >= kLastClientId) {
        notice("/nick: every client id is taken; use a name you had before");
    } else {
        setSender(name);
    }
}

void ChatSession::setSender(const std::string& name) {
    // With n names in the map, a new name gets id n+1, so ids stay unique and at most
    // kLastClientId; a returning name keeps its id and added is false.
    auto [entry, added] = ids_.try_emplace(name, static_cast<std::uint16_t>(ids_.size() + 1));
    senderName_ = name;
    senderId_ = entry->second;
    notice("you are now sending as " + name + (added ? " (a new client, id " : " (client id ") +
           std::to_string(senderId_) + ")");
}

// A linear search by value over the names; an id never handed out reads "client N".
std::string ChatSession::nameOf(std::uint16_t id) const {
    for (const auto& [name, knownId] : ids_) {
        if (knownId == id) {
            return name;
        }
    }
    return "client " + std::to_string(id);
}

void ChatSession::show(const std::string& where, const std::string& who, const std::string& text, bool fromModule) {
    // Only lines from the module carry its name; the others pass an empty one.
    host::writeText(out_, chatLine(where, who, text, fromModule ? std::string_view(moduleName_) : "", render_));
}

void ChatSession::notice(const std::string& text) { host::writeText(out_, noticeLine(text, render_)); }

void ChatSession::log(const std::string& message, int level, const std::string& channel, std::uint64_t logId) {
    host::writeText(out_, logLine(message, level, channel, logId, render_));
}

// The recipient is named by its /nick name when one has that id, and 0 is returned to the module
// as the result.
unsigned int ChatSession::sendPrivate(std::uint64_t, const std::string& text, std::uint16_t recipient) {
    deliver("private", "you -> " + nameOf(recipient), text);
    return 0;
}

unsigned int ChatSession::sendChannel(std::uint64_t, const std::string& text, std::uint64_t) {
    deliver("channel", "you", text);
    return 0;
}

unsigned int ChatSession::sendServer(std::uint64_t, const std::string& text) {
    deliver("server", "you", text);
    return 0;
}

void ChatSession::deliver(const std::string& where, const std::string& who, const std::string& text) {
    // Counted before the branch, so replies taken by a collector also count for say.
    ++replies_;
    // Set only while sendCollected is running.
    if (collecting_ != nullptr) {
        collecting_->take(text);
    } else {
        show(where, who, text, true);
    }
}

unsigned int ChatSession::ownClientId(std::uint64_t, std::uint16_t& id) {
    id = kOwnId;
    return 0;
}

StatsOutcome ChatSession::runStats(const stats::StatsRequest& request) {
    // Gives the statistics run this session's output, rendering choice, interrupt watch and trace
    // pause.
    return chat::runStats(*this, StatsScreen{out_, render_, interrupts_, tracePause_}, request);
}

void ChatSession::sendCollected(const std::string& text, stats::ReplyCollector& collector) {
    // Replies sent during this one call go to collector, not the screen, and the rolled command is
    // not echoed.
    collecting_ = &collector;
    sendMessage(text, false);
    collecting_ = nullptr;
}

// Shows text as if the module had sent it to the current target, as "you".
void ChatSession::showModuleReply(const std::string& text) { show(targetLabel(target_), "you", text, true); }

}  // namespace talorvex::chat
