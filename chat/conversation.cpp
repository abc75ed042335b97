#include "chat/conversation.h"

#include "host/platform.h"

namespace talorvex::chat {

namespace {

void catchUpBeforePrompt(const ConversationScreen& screen) {
    if (screen.shownTrace != nullptr) {
        // The trace shown on a terminal comes before the prompt.
        screen.shownTrace->catchUp();
    }
    if (screen.terminalIn && !screen.terminalOut) {
        // The transcript goes through a pipe (`| tee log`) to the same
        // terminal: the prompt waits for it.
        host::waitUntilPipeRead(screen.chatOut);
    }
}

}  // namespace

bool converse(LineReader& reader, const ConversationPartner& partner, const ConversationScreen& screen) {
    std::string line;
    while (true) {
        catchUpBeforePrompt(screen);
        const LineReader::Read read = reader.read(partner.prompt(), line);
        if (read == LineReader::Read::End) {
            if (screen.terminalIn && !host::consoleEditsLines()) {
                // Ctrl-D: the shell's prompt starts on a line of its own (a
                // console's Ctrl-Z Enter has ended the line already).
                std::fputs("\n", screen.terminalOut ? screen.chatOut : stderr);
            }
            return true;
        }
        if (read == LineReader::Read::Line && !partner.handleLine(line, !reader.typedLinesShown())) {
            return true;
        }
        if (partner.writesFailed()) {
            return false;
        }
    }
}

}  // namespace talorvex::chat
