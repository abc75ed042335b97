#include "chat/display.h"

#include <algorithm>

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

std::string wrappedToWidth(std::string_view text, int width) {
    // The last column stays free: a terminal that fills it may wrap there.
    const std::size_t fit = static_cast<std::size_t>(std::max(width - 1, 20));
    constexpr std::string_view kIndent = "  ";
    std::string wrapped;
    wrapped.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const bool lineBreak = end != std::string_view::npos;
        std::string_view line = text.substr(0, lineBreak ? end : text.size());
        text.remove_prefix(lineBreak ? end + 1 : text.size());
        // Counted in bytes: the report is ASCII but for the command, which
        // at worst makes a line break early.
        const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
        std::string_view prefix;
        while (prefix.size() + line.size() > fit) {
            const std::size_t space = line.rfind(' ', fit - prefix.size());
            if (space == std::string_view::npos || space <= indent) {
                break;  // one word longer than the row: the terminal cuts it
            }
            wrapped += prefix;
            wrapped += line.substr(0, space);
            wrapped += '\n';
            line.remove_prefix(space + 1);
            prefix = kIndent;
        }
        wrapped += prefix;
        wrapped += line;
        wrapped += lineBreak ? "\n" : "";
    }
    return wrapped;
}

}  // namespace talorvex::chat
