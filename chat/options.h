// The terminal host's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "stats/roll_statistics.h"

namespace talorvex::chat {

struct Options {
    std::string modulePath;  // empty: the module next to this program (an empty --module is an error)
    std::string traceFile;   // empty: the module's trace is hidden (an empty --trace is an error)
    bool raw = false;        // show markup as text even on a terminal
    bool help = false;
    std::optional<stats::StatsRequest> stats;  // show these statistics and leave
};

// Empty, with the reason in error, when the arguments make no sense.
std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error);

extern const char* const kUsage;

}  // namespace talorvex::chat
