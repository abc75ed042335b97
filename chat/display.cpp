#include "chat/display.h"

#include "chat/markup.h"
#include "chat/visible_text.h"

namespace talorvex::chat {

// Lines are put together with append: GCC 12 at -O3 warns falsely about
// chains of std::string operator+ (-Wrestrict).

std::string chatLine(std::string_view where, std::string_view who, std::string_view text, std::string_view via,
                     bool render) {
    // Made visible before the markup is turned into terminal codes, so that
    // the only codes that reach the terminal are the host's own.
    const std::string safe = visibleText(text);
    std::string line;
    line.append("[").append(visibleText(where)).append("] ").append(visibleText(who));
    if (!via.empty()) {
        line.append(" (via ").append(visibleText(via)).append(")");
    }
    return line.append(": ").append(render ? renderMarkup(safe) : safe).append("\n");
}

std::string noticeLine(std::string_view text, bool render) {
    std::string line(render ? "\x1b[2m-- " : "-- ");
    return line.append(visibleText(text)).append(render ? "\x1b[0m\n" : "\n");
}

std::string logLine(std::string_view message, int level, std::string_view channel, std::uint64_t logId, bool render) {
    std::string line(render ? "\x1b[33m** log [" : "** log [");
    line.append(visibleText(channel)).append(", level ").append(std::to_string(level));
    line.append(", connection ").append(std::to_string(logId)).append("] ").append(visibleText(message));
    return line.append(render ? "\x1b[0m\n" : "\n");
}

}  // namespace talorvex::chat
