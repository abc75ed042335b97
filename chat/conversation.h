// The conversation: lines read from the person or the script, each handed
// to the session, until the input ends or the person leaves. Before every
// prompt the screen is brought up to date, so that the prompt is the last
// thing on it: the module's trace shown on the same terminal first, then
// the transcript piped to that terminal (`talorvex-chat | tee log`).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "chat/line_reader.h"
#include "chat/shown_trace.h"

namespace talorvex::chat {

// Where the conversation is had.
struct ConversationScreen {
    std::FILE* chatOut;                // the transcript
    bool terminalIn;                   // a person types at a terminal or console
    bool terminalOut;                  // the transcript goes to a terminal
    ShownTrace* shownTrace = nullptr;  // the module's trace on the terminal, if it is shown there
};

// What the session does with what is read.
struct ConversationPartner {
    std::function<std::string()> prompt;
    // One line; false: the person leaves.
    std::function<bool(const std::string& line, bool echo)> handleLine;
    // Whether what the line wrote failed, which ends the conversation.
    std::function<bool()> writesFailed;
};

// Reads lines until the input ends or the person leaves; false when the
// screen's writes failed.
bool converse(LineReader& reader, const ConversationPartner& partner, const ConversationScreen& screen);

}  // namespace talorvex::chat
