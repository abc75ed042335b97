// The host's own terminal codes for bold, dim and colour (SGR: ESC [ ... m)
// turned into a Windows console's text attributes, which every console
// understands, old and new, and wine's. A console that is handed the codes
// themselves may count them as characters (wine's does) and break a line
// well before its edge. Kept apart from the console's calls, so that every
// build's tests can drive it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talorvex::host {

// A console's text attributes: the foreground's blue, green, red and
// intensity bits (1, 2, 4, 8), the background's above them.
using ConsoleAttributes = std::uint16_t;

// Text and the attributes it is shown in.
struct ConsoleRun {
    std::string text;
    ConsoleAttributes attributes;

    bool operator==(const ConsoleRun&) const = default;
};

class ConsoleStyle {
public:
    // normal: the console's attributes as the program found them, which a
    // reset brings back; the background always stays the normal one.
    explicit ConsoleStyle(ConsoleAttributes normal) : normal_(normal) {}

    // The text cut into runs at its SGR codes, which are taken out; any
    // other code stays in the text as it was. What the codes ask for holds
    // from one text to the next, as on a terminal.
    std::vector<ConsoleRun> runs(std::string_view text);

    // The attributes that text written now is shown in.
    ConsoleAttributes current() const;

private:
    void apply(std::string_view parameters);

    ConsoleAttributes normal_;
    std::optional<ConsoleAttributes> colour_;  // the foreground asked for; none for the normal one
    bool bold_ = false;
    bool dim_ = false;
};

}  // namespace talorvex::host
