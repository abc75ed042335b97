// Where the module's diagnostic lines go. The module always traces to
// standard output; tests point a Trace at a memory stream, and benchmarks
// at nothing, to measure the rest of the work on its own.
#pragma once

#include <cstdio>

namespace talorvex {

class Trace {
public:
    // A trace that goes nowhere: nothing is formatted.
    constexpr Trace() noexcept = default;
    explicit constexpr Trace(std::FILE* out) noexcept : out_(out) {}

    static Trace standardOutput() noexcept { return Trace(stdout); }

    bool enabled() const noexcept { return out_ != nullptr; }

    [[gnu::format(printf, 2, 3)]] void print(const char* format, ...) const noexcept;

private:
    std::FILE* out_ = nullptr;
};

}  // namespace talorvex
