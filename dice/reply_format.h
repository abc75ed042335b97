// The markup of a dice reply, piece by piece. The roller writes replies with
// these pieces; the statistics read them back and the terminal host shows
// the face colours with them, so a change here reaches every side.
//   [B]{3D6}[/B] = [[COLOR=#ff0000][B]1[/B][/COLOR], 4, [COLOR=#00AA00][B]6[/B][/COLOR]] = 11 + 4 = 15
#pragma once

#include <string_view>

namespace talorvex::markup {

inline constexpr std::string_view kHeadOpen = "[B]{";
inline constexpr std::string_view kDiceLetter = "D";
inline constexpr std::string_view kHeadCloseListOpen = "}[/B] = [";
// The colours of the lowest and the highest face, as the markup spells them.
inline constexpr std::string_view kLowestColour = "#ff0000";
inline constexpr std::string_view kHighestColour = "#00AA00";
inline constexpr std::string_view kLowestFaceOpen = "[COLOR=#ff0000][B]";
inline constexpr std::string_view kHighestFaceOpen = "[COLOR=#00AA00][B]";
inline constexpr std::string_view kMarkedFaceClose = "[/B][/COLOR]";
inline constexpr std::string_view kSeparator = ", ";
inline constexpr std::string_view kListClose = "] = ";
inline constexpr std::string_view kMinus = " - ";
inline constexpr std::string_view kPlus = " + ";
inline constexpr std::string_view kEquals = " = ";

static_assert(kLowestFaceOpen.substr(7, 7) == kLowestColour && kHighestFaceOpen.substr(7, 7) == kHighestColour);

}  // namespace talorvex::markup
