// Text as Windows keeps it (UTF-16) and as the rest of the program keeps it
// (UTF-8), and what a line typed on a Windows console means. Plain
// conversions, built on every system so that every build tests them.
#pragma once

#include <string>
#include <string_view>

namespace talorvex::host {

// What does not convert (a lone surrogate, bytes that are not UTF-8)
// becomes U+FFFD, as the system's own conversions do.
std::string utf8FromUtf16(std::u16string_view text);
std::u16string utf16FromUtf8(std::string_view text);

// Failed: the console could not be read (the reason is given in place of
// the line).
enum class ConsoleRead { Line, Dropped, End, Failed };

// A line as the console's own editor returns it. One that begins with
// Ctrl-Z (the console's end of input, typed as Ctrl-Z Enter) ends the input;
// one without its line break was cut short by Ctrl-C and is dropped; anything
// else is a line, given in line as UTF-8 without its line break.
ConsoleRead consoleLineMeaning(std::u16string_view typed, std::string& line);

}  // namespace talorvex::host
