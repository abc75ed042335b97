/*
 * Formats a printf-style line straight into out_, and does nothing when out_ is null.
 */
#include "dice/trace.h"

#include <cstdarg>

namespace talorvex {

void Trace::print(const char* format, ...) const noexcept {
    if (out_ == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(out_, format, args);
    va_end(args);
}

}  // namespace talorvex
