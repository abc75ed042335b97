// The lines the terminal host shows: chat messages, the module's replies,
// the host log and the host's own notices. Whatever others wrote is made
// visible first (visible_text.h); with render, markup becomes bold and
// colour, so the only terminal codes on the screen are the host's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talorvex::chat {

// "[channel] alice: (1d6)", or for a reply the module sent,
// "[channel] you (via Talorvex): ...". via is empty for a typed message.
std::string chatLine(std::string_view where, std::string_view who, std::string_view text, std::string_view via,
                     bool render);

// "-- text", dimmed when rendered.
std::string noticeLine(std::string_view text, bool render);

// Text whose lines are longer than the terminal is wide, broken between
// words instead of where the terminal would cut them; a broken line goes on
// indented by two spaces. Lines that fit are left as they are.
std::string wrappedToWidth(std::string_view text, int width);

// "** log [Plugin, level 1, connection 1] text", yellow when rendered.
std::string logLine(std::string_view message, int level, std::string_view channel, std::uint64_t logId, bool render);

}  // namespace talorvex::chat
