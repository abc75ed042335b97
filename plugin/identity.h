// What the module tells the host about itself.
#pragma once

namespace talorvex {

inline constexpr const char* kPluginName = "Talorvex";
inline constexpr const char* kPluginVersion = "1.0.4";
inline constexpr const char* kPluginAuthor = "Quillmarrow";
inline constexpr const char* kPluginDescription =
    "This plugin rolls dice for you and anybody else that asks.\n\n"
    "Dice commands are required to begin and end with parentheses.  For example, '(3d6+4)'.";
// Empty, not null: the module claims no chat command of its own.
inline constexpr const char* kPluginCommandKeyword = "";
inline constexpr int kPluginApiVersion = 7;

}  // namespace talorvex
