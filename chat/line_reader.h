// Reads what the person at the terminal types. On a terminal, lines are
// edited with libedit, in UTF-8: Left/Right/Home/End, the session's history on
// Up/Down, Ctrl-L to clear the screen, and Ctrl-C to drop the line being
// typed. Piped input is read line by line as it stands, so sessions can be
// scripted.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace talorvex::chat {

class LineReader {
public:
    enum class Read { Line, Dropped, End };

    virtual ~LineReader() = default;

    // One line, without its line break. Dropped: the person pressed Ctrl-C
    // while typing, and the line is gone. End: no more input.
    virtual Read read(const std::string& prompt, std::string& line) = 0;

    // True when what was typed is already on the screen, so the chat need
    // not show it again.
    virtual bool typedLinesShown() const = 0;
};

// The editor when input is a terminal and the editor was built (it edits on
// the transcript's terminal, or on standard error's when the transcript goes
// elsewhere); otherwise plain lines, with a prompt when input is a terminal
// (on standard error when the transcript goes elsewhere).
std::unique_ptr<LineReader> makeLineReader(std::FILE* in, std::FILE* transcript, bool terminalIn, bool terminalOut);

}  // namespace talorvex::chat
