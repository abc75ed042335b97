// Text from somebody else (names, chat messages, the module's replies and
// identity strings) made safe to print on a terminal: control characters
// are shown in caret notation ("^[" for ESC) instead of reaching the
// terminal, where they could move the cursor, recolour the screen or worse.
#pragma once

#include <string>
#include <string_view>

namespace talorvex::chat {

// C0 controls and DEL become "^X"; the C1 controls written in UTF-8
// (U+0080 to U+009F) become "<U+0080>" and so on. keepLineBreaks lets "\n"
// through for text that is meant to span lines.
std::string visibleText(std::string_view text, bool keepLineBreaks = false);

// True when the text holds nothing that visibleText would change.
bool isPlainText(std::string_view text);

}  // namespace talorvex::chat
