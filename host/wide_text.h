// Text as Windows keeps it (UTF-16) and as the rest of the program keeps it
// (UTF-8). Plain conversions, built on every system so that every build
// tests them.
#pragma once

#include <string>
#include <string_view>

namespace talorvex::host {

// What does not convert (a lone surrogate, bytes that are not UTF-8)
// becomes U+FFFD, as the system's own conversions do.
std::string utf8FromUtf16(std::u16string_view text);
std::u16string utf16FromUtf8(std::string_view text);

}  // namespace talorvex::host
