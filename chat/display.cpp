#include "chat/display.h"

#include "chat/markup.h"
#include "chat/visible_text.h"

namespace talorvex::chat {

std::string chatLine(std::string_view where, std::string_view who, std::string_view text, std::string_view via,
                     bool render) {
    // Made visible before the markup is turned into terminal codes, so that
    // the only codes that reach the terminal are the host's own.
    const std::string safe = visibleText(text);
    std::string line = "[" + visibleText(where) + "] " + visibleText(who);
    if (!via.empty()) {
        line += " (via " + visibleText(via) + ")";
    }
    return line + ": " + (render ? renderMarkup(safe) : safe) + "\n";
}

std::string noticeLine(std::string_view text, bool render) {
    const std::string shown = "-- " + visibleText(text);
    return render ? "\x1b[2m" + shown + "\x1b[0m\n" : shown + "\n";
}

std::string logLine(std::string_view message, int level, std::string_view channel, std::uint64_t logId, bool render) {
    const std::string shown = "** log [" + visibleText(channel) + ", level " + std::to_string(level) +
                              ", connection " + std::to_string(logId) + "] " + visibleText(message);
    return render ? "\x1b[33m" + shown + "\x1b[0m\n" : shown + "\n";
}

}  // namespace talorvex::chat
