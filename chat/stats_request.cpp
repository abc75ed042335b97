/*
 * Turns a dice command and a roll count, given as text, into a stats::StatsRequest, or fills error
 * and returns nothing. parseStatsArguments splits the /stats argument line and passes both halves
 * to makeStatsRequest, which checks the count first and the command second.
 */
#include "chat/stats_request.h"

#include <charconv>

namespace talorvex::chat {

std::optional<stats::StatsRequest> makeStatsRequest(const std::string& command, const std::string& rolls,
                                                    const std::string& askedBy, std::string& error) {
    stats::StatsRequest request;
    request.command = command;
    const char* const end = rolls.data() + rolls.size();
    const auto parsed = std::from_chars(rolls.data(), end, request.rolls);
    const bool whole = parsed.ptr == end;
    // An overflowing count, or a whole number outside 1 to kMaxStatsRolls, gets the range error.
    // This test comes before the not-a-number test, so a huge run of digits is reported as out of
    // range, while "12abc" is reported as not a number.
    if (parsed.ec == std::errc::result_out_of_range ||
        (parsed.ec == std::errc() && whole && (request.rolls < 1 || request.rolls > stats::kMaxStatsRolls))) {
        error = askedBy + ": the number of rolls must be from 1 to " + std::to_string(stats::kMaxStatsRolls);
        return std::nullopt;
    }
    if (parsed.ec != std::errc() || !whole) {
        error = askedBy + ": " + rolls + " is not a number of rolls";
        return std::nullopt;
    }
    if (!request.command.starts_with("(")) {
        error = askedBy + ": a dice command begins with \"(\", for example (3d6)";
        return std::nullopt;
    }
    return request;
}

std::optional<stats::StatsRequest> parseStatsArguments(const std::string& arguments, std::string& error) {
    const std::size_t end = arguments.find_last_not_of(' ');
    // The count is the last space-separated word. For "(3d6) 100000", end is 12 and split is 5,
    // which gives the command "(3d6)" and the rolls "100000". A line of one word, or of spaces
    // only, has no split.
    const std::size_t split = end == std::string::npos ? end : arguments.rfind(' ', end);
    if (split == std::string::npos) {
        error = "/stats needs a dice command and a number of rolls, for example /stats (3d6) 100000";
        return std::nullopt;
    }
    const std::size_t first = arguments.find_first_not_of(' ');
    return makeStatsRequest(arguments.substr(first, arguments.find_last_not_of(' ', split) - first + 1),
                            arguments.substr(split + 1, end - split), "/stats", error);
}

}  // namespace talorvex::chat
