// /stats: one dice command sent many times as chat messages, the module's
// replies read back, and the statistics shown beside those of fair dice,
// with a progress line while a long run rolls. The session lends its module
// and its screen; the run is kept here.
#pragma once

#include <cstdio>
#include <string>

#include "chat/interrupts.h"
#include "chat/trace_pause.h"
#include "stats/roll_statistics.h"

namespace talorvex::chat {

// What a statistics run needs of the chat session it runs in.
class StatsSession {
public:
    // Sends text once as a chat message, not shown; the module's replies go
    // to collector instead of the screen.
    virtual void sendCollected(const std::string& text, stats::ReplyCollector& collector) = 0;
    // Shows a reply the module sent, as the session shows one.
    virtual void showModuleReply(const std::string& text) = 0;

protected:
    ~StatsSession() = default;
};

// Where a run shows itself. render: a person watches (bold, colour and a
// progress line). interrupts, when given, tells of Ctrl-C: the run then
// stops and shows what it has. tracePause, when given, leaves the rolls out
// of the module's trace.
struct StatsScreen {
    std::FILE* out;
    bool render;
    InterruptWatch* interrupts;
    TracePause* tracePause;
};

enum class StatsOutcome { Shown, NotRolled, Stopped };

// Sends the request's command that many times, reads the replies back and
// shows the statistics. NotRolled, with a notice, when the module does not
// answer it with one dice reply per message; Stopped when Ctrl-C ended it
// (what was rolled is shown).
StatsOutcome runStats(StatsSession& session, const StatsScreen& screen, const stats::StatsRequest& request);

}  // namespace talorvex::chat
