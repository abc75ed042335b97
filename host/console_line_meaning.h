// What a line typed on a Windows console means: a line, a line dropped by
// Ctrl-C, or the end of input. Plain text work, built on every system so
// that every build tests it.
#pragma once

#include <string>
#include <string_view>

namespace talorvex::host {

// Failed: the console could not be read; why is given apart from the line.
enum class ConsoleRead { Line, Dropped, End, Failed };

// A line as the console's own editor returns it. One that begins with
// Ctrl-Z (the console's end of input, typed as Ctrl-Z Enter) ends the input;
// one without its line break was cut short by Ctrl-C and is dropped; anything
// else is a line, given in line as UTF-8 without its line break.
ConsoleRead consoleLineMeaning(std::u16string_view typed, std::string& line);

}  // namespace talorvex::host
