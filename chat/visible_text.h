// Text from somebody else (names, chat messages, the module's replies, its
// trace and identity strings) made safe to print on a terminal: control
// characters are shown in caret notation ("^[" for ESC) instead of reaching
// the terminal, where they could move the cursor, recolour the screen or
// worse. Text is read as UTF-8; bytes that are not (a lone 0x9b is a
// control introducer on 8-bit terminals) are shown by their value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talorvex::chat {

// C0 controls and DEL become "^X"; the C1 controls written in UTF-8
// (U+0080 to U+009F) become "<U+0080>" and so on; a byte that is not part
// of valid UTF-8 becomes "<0x9B>". keepLineBreaks lets "\n" through for
// text that is meant to span lines.
std::string visibleText(std::string_view text, bool keepLineBreaks = false);

// True when the text holds nothing that visibleText would change.
bool isPlainText(std::string_view text);

// True when some character of the text draws something: not only spaces,
// zero-width characters and other marks that a terminal shows as nothing.
// A name of five zero-width spaces would look like no name at all.
bool hasVisibleCharacter(std::string_view text);

// The bytes at the start of the text that draw nothing (spaces, zero-width
// characters, a byte order mark): what a person cannot see they typed.
std::size_t blankStartLength(std::string_view text);

// True when the text holds a character that changes the direction of what
// follows it (U+202E and the like): in a name it would reverse or hide the
// rest of the line it is shown on.
bool holdsDirectionControls(std::string_view text);

// The number of characters in valid UTF-8 text; nothing if it is not valid.
std::optional<std::size_t> characterCount(std::string_view text);

// Text that arrives in pieces (a trace through a pipe), made visible piece
// by piece, line breaks kept; a character split between two pieces is held
// until it is whole.
class VisibleStream {
public:
    std::string take(std::string_view piece);
    // What is held at the end, shown as the bytes it is.
    std::string finish();

private:
    std::string pending_;
};

}  // namespace talorvex::chat
