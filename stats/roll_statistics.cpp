#include "stats/roll_statistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "stats/chi_square.h"

namespace talorvex::stats {

namespace {

// Past these sizes the counts would take more memory than the view is worth.
constexpr std::int64_t kMaxFaceCells = 1'000'000;
constexpr std::int64_t kMaxTotals = 1'000'000;
constexpr std::int64_t kMaxHistogramRows = 80;
constexpr std::int64_t kMaxFaceRows = 30;
constexpr int kFaceColumnWidth = 22;
constexpr double kLevel = 0.01;

// Working out the exact chances of the totals takes this many steps at most
// (about a tenth of a second); past it the totals are not tested.
constexpr double kMaxTotalsWork = 1e8;

// printf into a string sized from the text: a command can be as long as a
// chat line, and a histogram row as wide as the terminal.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
    va_list values;
    va_start(values, pattern);
    va_list again;
    va_copy(again, values);
    const int length = std::vsnprintf(nullptr, 0, pattern, values);
    va_end(values);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) {
        std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    }
    va_end(again);
    return text;
}

const char* plural(std::int64_t count) { return count == 1 ? "" : "s"; }

std::string percent(double observed, double expected) {
    return format("%+.2f%%", 100.0 * (observed - expected) / expected);
}

// One row per total, lowest first: the count as a bar of "#", a "|" where
// fair dice put the bar's end, the count and the fair count. The numbers
// take the columns they need, and the bar the rest of the row, so that the
// rows fit a terminal as narrow as 40 columns.
std::string totalsHistogram(const std::vector<double>& observed, const std::vector<double>& expected,
                            std::int64_t lowestTotal, int width) {
    const double mostObserved = *std::max_element(observed.begin(), observed.end());
    const double mostExpected = *std::max_element(expected.begin(), expected.end());
    const double tallest = std::max(mostObserved, mostExpected);
    const std::int64_t highestTotal = lowestTotal + static_cast<std::int64_t>(observed.size()) - 1;
    const int totalColumns = static_cast<int>(std::max(format("%lld", static_cast<long long>(lowestTotal)).size(),
                                                       format("%lld", static_cast<long long>(highestTotal)).size()));
    const int observedColumns = static_cast<int>(format("%.0f", mostObserved).size());
    const int expectedColumns = static_cast<int>(format("%.1f", mostExpected).size());
    // "  TOTAL " before the bar and its mark, " OBSERVED  fair EXPECTED"
    // after it; the last column of the terminal stays free.
    const int around = 2 + totalColumns + 1 + 1 + observedColumns + 7 + expectedColumns;
    const int barWidth = std::max(4, width - 2 - around);
    const auto length = [&](double value) {
        return tallest > 0 ? static_cast<std::size_t>(std::lround(value / tallest * barWidth)) : 0u;
    };
    std::string text;
    for (std::size_t i = 0; i < observed.size(); ++i) {
        std::string bar(length(observed[i]), '#');
        const std::size_t mark = length(expected[i]);
        if (bar.size() <= mark) {
            bar.resize(mark, ' ');
            bar += '|';
        } else {
            bar[mark] = '|';
        }
        bar.resize(static_cast<std::size_t>(barWidth) + 1, ' ');
        text += format("  %*lld %s %*.0f  fair %*.1f\n", totalColumns,
                       static_cast<long long>(lowestTotal + static_cast<std::int64_t>(i)), bar.c_str(), observedColumns,
                       observed[i], expectedColumns, expected[i]);
    }
    return text;
}

}  // namespace

void ReplyCollector::take(std::string_view text) {
    ++replies_;
    const auto reply = readReply(text);
    if ((!reply || !statistics_.add(*reply)) && onlyDiceReplies_) {
        onlyDiceReplies_ = false;
        otherText_ = text;
    }
}

bool RollStatistics::add(const ReadReply& reply) {
    const std::int64_t modifier = reply.modifierNegative ? -reply.modifier : reply.modifier;
    if (rolls_ == 0) {
        count_ = reply.count;
        sides_ = reply.sides;
        modifier_ = modifier;
        keepFaces_ = count_ * sides_ <= kMaxFaceCells;
        const std::int64_t totals = count_ * (sides_ - 1) + 1;
        keepTotals_ = totals <= kMaxTotals;
        if (keepFaces_) {
            faceCounts_.assign(static_cast<std::size_t>(count_),
                               std::vector<std::uint64_t>(static_cast<std::size_t>(sides_), 0));
        }
        if (keepTotals_) {
            totalCounts_.assign(static_cast<std::size_t>(totals), 0);
        }
    } else if (reply.count != count_ || reply.sides != sides_ || modifier != modifier_) {
        return false;
    }
    if (static_cast<std::int64_t>(reply.faces.size()) != count_) {
        return false;
    }
    // Everything is checked before anything is counted: a refused reply
    // leaves no trace in the counts.
    for (const ReadFace& face : reply.faces) {
        if (face.value < 1 || face.value > sides_) {
            return false;
        }
    }
    const std::int64_t index = reply.sum - count_;
    if (keepTotals_ && (index < 0 || index >= static_cast<std::int64_t>(totalCounts_.size()))) {
        return false;
    }
    for (std::size_t position = 0; keepFaces_ && position < reply.faces.size(); ++position) {
        ++faceCounts_[position][static_cast<std::size_t>(reply.faces[position].value - 1)];
    }
    if (keepTotals_) {
        ++totalCounts_[static_cast<std::size_t>(index)];
    }
    ++rolls_;
    return true;
}

std::string RollStatistics::facesReport(int width, Test& test) const {
    if (!keepFaces_) {
        return "Faces: too many dice and sides to count each face; not tested.\n";
    }
    if (sides_ == 1) {
        return "Faces: a one-sided die shows only 1; nothing to test.\n";
    }
    const double expected = static_cast<double>(rolls_) / static_cast<double>(sides_);
    std::string text = format("Faces, per die (expected %.1f each):\n", expected);
    if (sides_ <= kMaxFaceRows) {
        // "  face", the columns, and "  ..." when some dice are left out; the
        // last column of the terminal stays free.
        const std::int64_t fit = std::max(1, (width - 12) / kFaceColumnWidth);
        const std::int64_t columns = std::min(count_, fit);
        text += "  face";
        for (std::int64_t position = 0; position < columns; ++position) {
            text += format("  %-20s", format("die %lld", static_cast<long long>(position + 1)).c_str());
        }
        text += count_ > columns ? "  ...\n" : "\n";
        for (std::int64_t face = 0; face < sides_; ++face) {
            text += format("  %4lld", static_cast<long long>(face + 1));
            for (std::int64_t position = 0; position < columns; ++position) {
                const auto observed = static_cast<double>(
                    faceCounts_[static_cast<std::size_t>(position)][static_cast<std::size_t>(face)]);
                text += format("  %-20s", format("%.0f (%s)", observed, percent(observed, expected).c_str()).c_str());
            }
            text += "\n";
        }
    } else {
        text += format("  (%lld faces a die: too many to list)\n", static_cast<long long>(sides_));
    }
    if (expected < kLeastExpectedPerBin) {
        return text + format(
                          "Faces not tested: each face needs at least %.0f expected rolls, so at least %lld "
                          "rolls.\n",
                          kLeastExpectedPerBin,
                          static_cast<long long>(std::ceil(kLeastExpectedPerBin * static_cast<double>(sides_))));
    }
    // Each die is its own test; their statistics and degrees of freedom add.
    ChiSquare all;
    for (const auto& counts : faceCounts_) {
        const std::vector<double> observed(counts.begin(), counts.end());
        const ChiSquare one = chiSquareTest(observed, std::vector<double>(counts.size(), expected), 1);
        all.statistic += one.statistic;
        all.degreesOfFreedom += one.degreesOfFreedom;
    }
    test = {true, chiSquarePValue(all.statistic, all.degreesOfFreedom)};
    text += format("Chi-square for the faces: %.2f with %d degrees of freedom, p = %.4f\n", all.statistic,
                   all.degreesOfFreedom, test.pValue);
    return text;
}

std::string RollStatistics::totalsReport(int width, Test& test, const std::function<bool()>& stop) const {
    if (!keepTotals_) {
        return "Totals: too many possible totals to compare; not tested.\n";
    }
    if (sides_ == 1) {
        return format("Totals: always %lld; nothing to test.\n", static_cast<long long>(count_ + modifier_));
    }
    // The exact chances are worked out only where they are shown or tested.
    const auto totals = static_cast<std::int64_t>(totalCounts_.size());
    const bool drawn = totals <= kMaxHistogramRows;
    const bool testable = count_ > 1 && static_cast<double>(rolls_) >= 2 * kLeastExpectedPerBin;
    if (!drawn && !testable) {
        return format("Totals: %lld possible totals, too many to draw; %s\n", static_cast<long long>(totals),
                      count_ == 1 ? "one die's totals are its faces (above)." : "too few rolls to test them.");
    }
    if (sumDistributionWork(count_, sides_) > kMaxTotalsWork) {
        return format("Totals: %lld possible totals, too many to work out their exact chances; not tested.\n",
                      static_cast<long long>(totals));
    }
    const auto distribution = sumDistribution(static_cast<int>(count_), static_cast<int>(sides_), stop);
    if (!distribution) {
        return "Totals: stopped by Ctrl-C; not tested.\n";
    }
    const std::vector<double>& exact = *distribution;
    std::vector<double> expected(exact.size());
    std::vector<double> observed(exact.size());
    for (std::size_t i = 0; i < exact.size(); ++i) {
        expected[i] = exact[i] * static_cast<double>(rolls_);
        observed[i] = static_cast<double>(totalCounts_[i]);
    }
    std::string text = "Totals";
    text += modifier_ != 0 ? format(" (with the modifier %+lld)", static_cast<long long>(modifier_)) : "";
    text += ": # rolled, | where fair dice put the bar's end\n";
    if (static_cast<std::int64_t>(exact.size()) <= kMaxHistogramRows) {
        text += totalsHistogram(observed, expected, count_ + modifier_, width);
    } else {
        text += format("  (%llu possible totals: too many to draw)\n", static_cast<unsigned long long>(exact.size()));
    }
    if (count_ == 1) {
        return text + "Totals of one die are its faces (above).\n";
    }
    const ChiSquare chiSquare = chiSquareTest(observed, expected, 1);
    if (chiSquare.degreesOfFreedom < 1) {
        return text + "Totals not tested: too few rolls to compare them with fair dice.\n";
    }
    test = {true, chiSquare.pValue};
    text += format("Chi-square for the totals: %.2f with %d degrees of freedom, p = %.4f\n", chiSquare.statistic,
                   chiSquare.degreesOfFreedom, chiSquare.pValue);
    return text;
}

std::string RollStatistics::report(const std::string& command, int width, const std::function<bool()>& stop) const {
    std::string text = format("Rolled %s %ld time%s through the module: %lld %s of %lld side%s each time.\n",
                              command.c_str(), rolls_, plural(rolls_), static_cast<long long>(count_),
                              count_ == 1 ? "die" : "dice", static_cast<long long>(sides_), plural(sides_));
    Test faces;
    Test totals;
    text += facesReport(width, faces);
    text += totalsReport(width, totals, stop);
    if (!faces.made && !totals.made) {
        return text + "Verdict: none; neither the faces nor the totals could be tested.\n";
    }
    const bool fair = (!faces.made || faces.pValue >= kLevel) && (!totals.made || totals.pValue >= kLevel);
    // Each test flags fair dice in 1% of runs, so two tests about one run in
    // 50. One die has only one: its faces are its totals.
    const bool oneTest = !faces.made || !totals.made;
    const char* onlyOne = count_ == 1    ? ""
                          : !faces.made  ? " (only the totals could be tested)"
                          : !totals.made ? " (only the faces could be tested)"
                                         : "";
    if (fair) {
        text += format("Verdict: at the 1%% level, nothing here suggests the dice are unfair%s.\n", onlyOne);
    } else {
        text += format(
            "Verdict: at the 1%% level, these rolls are unlikely from fair dice%s (fair dice end here "
            "in about one run in %d; roll again to see).\n",
            onlyOne, oneTest ? 100 : 50);
    }
    return text;
}

}  // namespace talorvex::stats
