// The roll-statistics view: a dice command sent many times through the
// module, its replies read back, and the faces and totals compared with what
// fair dice give.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chat/reply_reader.h"

namespace talorvex::chat {

inline constexpr long kMaxStatsRolls = 10'000'000;

struct StatsRequest {
    std::string command;
    long rolls = 0;
};

// "(3d6) 100000": the command, then the number of rolls.
std::optional<StatsRequest> parseStatsRequest(const std::string& arguments, std::string& error);

class RollStatistics {
public:
    // Takes one reply. False when it is not a reply to the same command as
    // the first one.
    bool add(const ReadReply& reply);

    long rolls() const { return rolls_; }

    // The report for a terminal of the given width.
    std::string report(const std::string& command, int width) const;

private:
    std::string facesReport(double& pValue) const;
    std::string totalsReport(int width, double& pValue) const;

    long rolls_ = 0;
    std::int64_t count_ = 0;
    std::int64_t sides_ = 0;
    std::int64_t modifier_ = 0;  // signed
    bool keepFaces_ = false;
    bool keepTotals_ = false;
    std::vector<std::vector<std::uint64_t>> faceCounts_;  // [position][face - 1]
    std::vector<std::uint64_t> totalCounts_;              // [total - lowest total]
};

}  // namespace talorvex::chat
