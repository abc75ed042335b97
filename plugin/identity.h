// What the module tells the host about itself.
#pragma once

#include "plugin/identity_text.h"

namespace talorvex {

inline constexpr const char* kPluginName = TALORVEX_NAME;
inline constexpr const char* kPluginVersion = TALORVEX_VERSION;
inline constexpr const char* kPluginAuthor = TALORVEX_AUTHOR;
inline constexpr const char* kPluginDescription = TALORVEX_SUMMARY "\n\n" TALORVEX_RULE;
// Empty, not null: the module claims no chat command of its own.
inline constexpr const char* kPluginCommandKeyword = "";
inline constexpr int kPluginApiVersion = 7;

}  // namespace talorvex
