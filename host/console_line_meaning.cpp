#include "host/console_line_meaning.h"

#include "host/wide_text.h"

namespace talorvex::host {

ConsoleRead consoleLineMeaning(std::u16string_view typed, std::string& line) {
    constexpr char16_t kCtrlZ = 0x1A;
    if (!typed.empty() && typed.front() == kCtrlZ) {
        return ConsoleRead::End;
    }
    if (!typed.ends_with(u"\n")) {
        // The console hands back what it has when Ctrl-C interrupts the
        // line (often nothing); the person meant to drop it.
        return ConsoleRead::Dropped;
    }
    typed.remove_suffix(1);
    if (typed.ends_with(u"\r")) {
        typed.remove_suffix(1);
    }
    line = utf8FromUtf16(typed);
    return ConsoleRead::Line;
}

}  // namespace talorvex::host
