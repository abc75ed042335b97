// What asks for statistics: "/stats (3d6) 100000" typed in the chat, or
// --stats "(3d6)" 100000 on the command line.
#pragma once

#include <optional>
#include <string>

#include "stats/roll_statistics.h"

namespace talorvex::chat {

// A command and a number of rolls as given. Errors name what was used to
// ask, "/stats" or "--stats".
std::optional<stats::StatsRequest> makeStatsRequest(const std::string& command, const std::string& rolls,
                                                    const std::string& askedBy, std::string& error);

// The argument line of /stats, "(3d6) 100000": the command, then the number
// of rolls.
std::optional<stats::StatsRequest> parseStatsArguments(const std::string& arguments, std::string& error);

}  // namespace talorvex::chat
