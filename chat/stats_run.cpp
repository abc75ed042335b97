#include "chat/stats_run.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "chat/display.h"
#include "chat/visible_text.h"
#include "host/platform.h"
#include "stats/reply_reader.h"

namespace talorvex::chat {

namespace {

// The progress line is rewritten in place after a carriage return, so it
// must never wrap: each rewrite would leave a row behind. It fits one column
// short of the width: a long command is cut (with "..."), then the hint on
// Ctrl-C goes, and the percentage goes last. Bytes are counted, as the
// report's lines are: a command in wide letters is cut early, never late.
std::string progressLine(std::string_view command, long percent, int width) {
    const std::size_t fit = static_cast<std::size_t>(std::max(width - 1, 1));
    constexpr std::string_view kHead = "-- rolling ";
    const std::string number = ": " + std::to_string(percent) + "%";
    for (const std::string_view tail : {" (Ctrl-C stops)", ""}) {
        const std::size_t around = kHead.size() + number.size() + tail.size();
        std::string_view shown = command;
        std::string_view cutMark;
        if (around + command.size() > fit) {
            // A command is cut to no fewer than 8 bytes while the hint stays.
            if (around + std::min<std::size_t>(command.size(), tail.empty() ? 1 : 8) + 3 > fit) {
                continue;
            }
            std::size_t cut = fit - around - 3;
            while (cut > 0 && (static_cast<unsigned char>(command[cut]) & 0xc0) == 0x80) {
                --cut;  // not inside a character
            }
            shown = command.substr(0, cut);
            cutMark = "...";
        }
        std::string line(kHead);
        line.append(shown).append(cutMark).append(number).append(tail);
        return line;
    }
    return (std::to_string(percent) + "%").substr(0, fit);
}

class StatsRun {
public:
    StatsRun(StatsSession& session, const StatsScreen& screen, const stats::StatsRequest& request)
        : session_(session), screen_(screen), request_(request) {}

    StatsOutcome run();

private:
    // Sends the command until it has its rolls or Ctrl-C stops it, its
    // progress in a line that fits the width: the rolls made, or -1
    // (explained) when the module did not answer each with one dice reply.
    long roll(int width);
    void explainNotRolled(long rolled);
    StatsOutcome finished(StatsOutcome outcome);
    bool interrupted() const { return screen_.interrupts != nullptr && screen_.interrupts->lookForCtrlC(); }
    void notice(const std::string& text) { host::writeText(screen_.out, noticeLine(text, screen_.render)); }
    int terminalWidth() const;

    StatsSession& session_;
    const StatsScreen& screen_;
    const stats::StatsRequest& request_;
    stats::ReplyCollector collector_;
};

StatsOutcome StatsRun::run() {
    if (screen_.interrupts != nullptr) {
        screen_.interrupts->arm();
    }
    // Written once Ctrl-C stops the run rather than the program: a script
    // that waits for this line may then press it.
    if (screen_.tracePause != nullptr) {
        screen_.tracePause->pause("-- talorvex-chat: the " + std::to_string(request_.rolls) + " rolls of /stats " +
                                  visibleText(request_.command) + " are left out of this trace\n");
    }
    const int width = terminalWidth();
    const long rolled = roll(width);
    if (rolled < 0) {
        return finished(StatsOutcome::NotRolled);
    }
    const bool stoppedEarly = rolled < request_.rolls;
    if (stoppedEarly) {
        notice("/stats stopped by Ctrl-C after " + std::to_string(rolled) + " of " + std::to_string(request_.rolls) +
               " rolls");
        if (rolled == 0) {
            return finished(StatsOutcome::Stopped);
        }
        // Only a watch stops the rolls early. The rolls so far are shown;
        // another Ctrl-C stops that too.
        screen_.interrupts->arm();
    }
    bool reportStopped = false;
    const auto stopReport = [&] { return reportStopped = reportStopped || interrupted(); };
    host::writeText(
        screen_.out,
        wrappedToWidth(collector_.statistics().report(visibleText(request_.command), width, stopReport), width));
    return finished(stoppedEarly || reportStopped ? StatsOutcome::Stopped : StatsOutcome::Shown);
}

StatsOutcome StatsRun::finished(StatsOutcome outcome) {
    if (screen_.tracePause != nullptr) {
        screen_.tracePause->resume();
    }
    if (screen_.interrupts != nullptr) {
        screen_.interrupts->disarm();
    }
    std::fflush(screen_.out);
    return outcome;
}

long StatsRun::roll(int width) {
    // Progress is for a person watching; a script gets only the report.
    const bool showProgress = screen_.render && request_.rolls >= 100000;
    const long step = std::max(1L, request_.rolls / 100);
    const std::string command = visibleText(request_.command);
    long roll = 0;
    bool answered = true;
    for (; roll < request_.rolls && !interrupted(); ++roll) {
        const long before = collector_.replies();
        session_.sendCollected(request_.command, collector_);
        if (collector_.replies() != before + 1 || !collector_.onlyDiceReplies()) {
            answered = false;
            break;
        }
        if (showProgress && roll % step == 0) {
            std::string line = progressLine(command, roll / step, width);
            host::writeText(screen_.out, line.insert(0, 1, '\r'));
            std::fflush(screen_.out);
        }
    }
    if (showProgress) {
        host::writeText(screen_.out, "\r\x1b[K");  // clear the progress line
    }
    if (!answered) {
        explainNotRolled(roll);
        return -1;
    }
    return roll;
}

void StatsRun::explainNotRolled(long rolled) {
    const std::string& command = request_.command;
    if (collector_.replies() == rolled) {
        notice("/stats: the module did not answer " + command + ": it is not a dice command the module reads");
    } else if (collector_.replies() == 1 && !stats::readReply(collector_.otherText())) {
        session_.showModuleReply(collector_.otherText());
        notice("/stats: the module would not roll " + command + "; its answer is above");
    } else {
        notice("/stats: " + command + " did not get exactly one dice reply; give one command");
    }
}

int StatsRun::terminalWidth() const {
    // Histogram bars are as wide as the terminal; a COLUMNS of millions
    // would only build rows nobody can read.
    constexpr int kWidest = 1000;
    int width = 80;
    if (const int shown = host::terminalColumns(screen_.out); shown > 0) {
        width = shown;
    } else if (const char* columns = std::getenv("COLUMNS")) {
        int fromEnvironment = 0;
        const auto parsed = std::from_chars(columns, std::strchr(columns, '\0'), fromEnvironment);
        if (parsed.ec == std::errc() && fromEnvironment > 0) {
            width = fromEnvironment;
        }
    }
    return std::min(width, kWidest);
}

}  // namespace

StatsOutcome runStats(StatsSession& session, const StatsScreen& screen, const stats::StatsRequest& request) {
    return StatsRun(session, screen, request).run();
}

}  // namespace talorvex::chat
