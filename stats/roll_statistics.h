// The roll-statistics view: a dice command sent many times through the
// module, its replies read back, and the faces and totals compared with what
// fair dice give.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stats/reply_reader.h"

namespace talorvex::stats {

inline constexpr long kMaxStatsRolls = 10'000'000;

struct StatsRequest {
    std::string command;
    long rolls = 0;
};

class RollStatistics {
public:
    // Takes one reply. False when it is not a reply to the same command as
    // the first one.
    bool add(const ReadReply& reply);

    long rolls() const { return rolls_; }

    // The report for a terminal of the given width. stop is asked while the
    // exact chances of the totals are worked out; when it says yes, the
    // totals are reported as not tested.
    std::string report(
        const std::string& command, int width, const std::function<bool()>& stop = [] { return false; }) const;

private:
    // A chi-square test of the rolls, if there were enough of them to make it.
    struct Test {
        bool made = false;
        double pValue = 1;
    };

    std::string facesReport(int width, Test& test) const;
    std::string totalsReport(int width, Test& test, const std::function<bool()>& stop) const;

    long rolls_ = 0;
    std::int64_t count_ = 0;
    std::int64_t sides_ = 0;
    std::int64_t modifier_ = 0;  // signed
    bool keepFaces_ = false;
    bool keepTotals_ = false;
    std::vector<std::vector<std::uint64_t>> faceCounts_;  // [position][face - 1]
    std::vector<std::uint64_t> totalCounts_;              // [total - lowest total]
};

// The replies that come back while a statistics run sends its command, one
// per message, read back into the statistics.
class ReplyCollector {
public:
    // One reply the module sent.
    void take(std::string_view text);

    long replies() const { return replies_; }
    // False once anything came back that is not a reply to the same command.
    bool onlyDiceReplies() const { return onlyDiceReplies_; }
    // The first text that was not such a reply (a refusal, say); empty if none.
    const std::string& otherText() const { return otherText_; }
    const RollStatistics& statistics() const { return statistics_; }

private:
    RollStatistics statistics_;
    long replies_ = 0;
    bool onlyDiceReplies_ = true;
    std::string otherText_;
};

}  // namespace talorvex::stats
