// The module's texts that others read: the lines it writes to the host's
// log, and the shape of its trace on standard output. They are the module's
// own, fixed since its first release: the client's users read the log, and
// their tools read the log and the trace, so every text is kept word for
// word, the ones that look odd included, and what is new is said in lines
// of its own ("Refused: ...", "Not taken up: ...") rather than by changing
// an old one. The odd ones, kept on purpose:
//   - A failed send to the whole server is logged with the channel's text.
//   - The greeting's failed look-up of the user's own id says "client ID",
//     the reply's says "client id".
//   - "More!" is traced before each further command of one message, with no
//     line break: that command's "PLUGIN: onTextMessageEvent" line follows
//     on the same line.
//   - The scanner's lines name the numbers as the command's fields are named
//     (NumOfDice, DiceSides, CurrentNumber), in their own case.
//   - "ResultsSize: " traces the estimate of the reply's size, which the
//     scan begins and the roll continues; the estimate is not a bound (the
//     reply is never cut to it), and it is kept for that line.
#pragma once

#include <string_view>

namespace talorvex::fixed_texts {

// Lines of the host's log.
inline constexpr const char* kOwnIdNotKnown = "Error querying own client id";
inline constexpr const char* kGreetingOwnIdNotKnown = "Error querying client ID";
inline constexpr const char* kPrivateSendFailed = "Error requesting send text message";
inline constexpr const char* kChannelSendFailed = "Error requesting send text message to channel";
inline constexpr const char* kServerSendFailed = kChannelSendFailed;

// The trace's mark before each further command of one message.
inline constexpr std::string_view kMoreCommands = "More!";

}  // namespace talorvex::fixed_texts
