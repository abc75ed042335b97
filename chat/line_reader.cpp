#include "chat/line_reader.h"

#include <iostream>
#include <string_view>

#include "host/platform.h"

#if defined(TALORVEX_LINE_EDITING)
#include <histedit.h>
#include <langinfo.h>
#include <wchar.h>

#include <algorithm>
#include <array>
#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <utility>

#include "host/utf8.h"
#endif

namespace talorvex::chat {

namespace {

class PlainLineReader final : public LineReader {
public:
    // prompts: where the prompt goes, or null when input is not a person.
    PlainLineReader(std::FILE* prompts, bool typedLinesShown) : prompts_(prompts), typedLinesShown_(typedLinesShown) {}

    Read read(const std::string& prompt, std::string& line) override {
        if (prompts_ != nullptr) {
            host::writeText(prompts_, prompt);
            std::fflush(prompts_);
        }
        if (!std::getline(std::cin, line)) {
            return Read::End;
        }
        // A script saved by a Windows editor begins with a byte order mark;
        // it is no part of the first line, which may be a command.
        constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
        if (firstLine_ && line.starts_with(kByteOrderMark)) {
            line.erase(0, kByteOrderMark.size());
        }
        firstLine_ = false;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return Read::Line;
    }

    bool typedLinesShown() const override { return typedLinesShown_; }

private:
    std::FILE* prompts_;
    bool typedLinesShown_;
    bool firstLine_ = true;
};

// A console that edits lines itself (Windows'): its keys, its history, its
// Ctrl-C. The prompt is written as characters, so a name in any language
// shows as typed.
class ConsoleLineReader final : public LineReader {
public:
    // prompts: the console the line is typed on. typedLinesShown: it is also
    // where the transcript goes.
    ConsoleLineReader(std::FILE* prompts, bool typedLinesShown)
        : prompts_(prompts), typedLinesShown_(typedLinesShown) {}

    // The prompt goes to a console, which writeText hands it to at once, or
    // to standard error, which keeps nothing back.
    Read read(const std::string& prompt, std::string& line) override {
        host::writeText(prompts_, prompt);
        std::string failure;
        switch (host::readConsoleLine(line, failure)) {
        case host::ConsoleRead::Line: return Read::Line;
        case host::ConsoleRead::Dropped: host::writeText(prompts_, "^C\n"); return Read::Dropped;
        case host::ConsoleRead::Failed:
            // The session ends as at the end of input, but not in silence.
            host::writeText(stderr, "talorvex-chat: cannot read the console: " + failure + "\n");
            break;
        case host::ConsoleRead::End: break;
        }
        return Read::End;
    }

    bool typedLinesShown() const override { return typedLinesShown_; }

private:
    std::FILE* prompts_;
    bool typedLinesShown_;
};

#if defined(TALORVEX_LINE_EDITING)

// The editor reads keys as characters of the locale's encoding; in the C
// locale every byte past ASCII would be dropped. Chat is UTF-8, whatever the
// environment says.
void useUtf8Characters() {
    const auto isUtf8 = [] { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; };
    if (std::setlocale(LC_CTYPE, "") == nullptr || !isUtf8()) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// The columns text takes on the terminal, at least: what cannot be printed
// the editor shows as more than nothing (^C, a tab's spaces).
std::size_t leastColumns(std::wstring_view text) {
    std::size_t columns = 0;
    for (const wchar_t character : text) {
        columns += static_cast<std::size_t>(std::max(wcwidth(character), 0));
    }
    return columns;
}

std::size_t leastColumns(std::string_view utf8) {
    std::wstring characters;
    for (std::size_t at = 0; at < utf8.size();) {
        const host::Utf8Character character = host::decodeUtf8At(utf8, at);
        if (character.length == 0) {
            ++at;
            continue;
        }
        characters += static_cast<wchar_t>(character.code);
        at += character.length;
    }
    return leastColumns(characters);
}

// The bytes of one key as they come, made into a character the way the
// editor's own reader does: a sequence that is not UTF-8 is dropped, but its
// last byte may begin a character of its own. One character each.
class KeyBytes {
public:
    // True, with the character, once the bytes make one.
    bool add(char byte, wchar_t& character) {
        bytes_[count_++] = byte;
        while (count_ > 0) {
            std::mbstate_t state{};
            const std::size_t made = std::mbrtowc(&character, bytes_.data(), count_, &state);
            const bool begun = made == static_cast<std::size_t>(-2);
            if (begun && count_ < bytes_.size()) {
                return false;  // the start of a character: read on
            }
            if (!begun && made != static_cast<std::size_t>(-1)) {
                return true;
            }
            if (count_ > 1) {
                bytes_[0] = bytes_[count_ - 1];
                count_ = 1;
            } else {
                count_ = 0;
            }
        }
        return false;
    }

private:
    std::array<char, MB_LEN_MAX> bytes_{};
    std::size_t count_ = 0;
};

// A stream the program opened itself, closed when its owner goes.
struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using OwnedStream = std::unique_ptr<std::FILE, StreamCloser>;

class EditedLineReader final : public LineReader {
public:
    // out: the terminal the line is edited on. typedLinesShown: out is also
    // where the transcript goes.
    EditedLineReader(std::FILE* in, std::FILE* out, bool typedLinesShown)
        : editor_((useUtf8Characters(), el_init("talorvex-chat", in, out, stderr))),
          history_(history_init()),
          in_(in),
          out_(out),
          typedLinesShown_(typedLinesShown) {
        HistEvent event;
        history(history_, &event, H_SETSIZE, 1000);
        history(history_, &event, H_SETUNIQUE, 1);
        el_set(editor_, EL_EDITOR, "emacs");
        el_set(editor_, EL_SIGNAL, 1);
        el_set(editor_, EL_CLIENTDATA, this);
        el_set(editor_, EL_PROMPT, &EditedLineReader::promptOf);
        el_set(editor_, EL_HIST, history, history_);
        // Ctrl-C arrives as a key while a line is edited, and drops that
        // line, as in a shell; the session goes on.
        el_set(editor_, EL_SETTY, "-d", "-isig", nullptr);
        // The wide form keeps the names as given; the narrow one copies them
        // and never frees the copies.
        el_wset(editor_, EL_ADDFN, L"talorvex-drop-line", L"Drop the line being typed", &EditedLineReader::dropLine);
        el_set(editor_, EL_BIND, "^C", "talorvex-drop-line", nullptr);
        // Ctrl-Z stops the program as in a shell, and `fg` brings the line
        // back as it was.
        el_wset(editor_, EL_ADDFN, L"talorvex-stop", L"Stop the program until fg", &EditedLineReader::stop);
        el_set(editor_, EL_BIND, "^Z", "talorvex-stop", nullptr);
        // The keys are read here, not by the editor's own reader, which
        // takes a change of the window's size in without drawing the line
        // again: see drawAgain.
        host::watchTheWindow();
        el_set(editor_, EL_GETCFN, &EditedLineReader::readCharacter);
    }

    // A terminal the editor opened itself, closed once the editor is done
    // with it.
    EditedLineReader(std::FILE* in, OwnedStream terminal) : EditedLineReader(in, terminal.get(), false) {
        ownedOut_ = std::move(terminal);
    }

    ~EditedLineReader() override {
        el_end(editor_);
        history_end(history_);
    }

    Read read(const std::string& prompt, std::string& line) override {
        prompt_ = prompt;
        dropped_ = false;
        int count = 0;
        host::holdWindowResizes();
        const char* typed = el_gets(editor_, &count);
        host::releaseWindowResizes();
        if (dropped_) {
            // The editor leaves the cursor on the dropped line.
            std::fputs("^C\n", out_);
            return Read::Dropped;
        }
        if (typed == nullptr || count <= 0) {
            return Read::End;
        }
        line.assign(typed, static_cast<std::size_t>(count));
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        if (!line.empty()) {
            HistEvent event;
            history(history_, &event, H_ENTER, line.c_str());
        }
        return Read::Line;
    }

    bool typedLinesShown() const override { return typedLinesShown_; }

private:
    static EditedLineReader* readerOf(EditLine* editor) {
        void* reader = nullptr;
        el_get(editor, EL_CLIENTDATA, &reader);
        return static_cast<EditedLineReader*>(reader);
    }

    static char* promptOf(EditLine* editor) { return readerOf(editor)->prompt_.data(); }

    // One character for the editor, as its own reader gives it (1, or -1
    // once there are no more), the line drawn again meanwhile whenever the
    // window changes size.
    static int readCharacter(EditLine* editor, wchar_t* character) {
        EditedLineReader& reader = *readerOf(editor);
        KeyBytes key;
        for (;;) {
            // The editor takes a new size only during the wait: its line
            // stands at this width.
            const int drawnWidth = reader.columns();
            char byte = 0;
            switch (host::waitForKey(reader.in_, byte)) {
            case host::KeyWait::Key:
                if (key.add(byte, *character)) {
                    return 1;
                }
                break;
            case host::KeyWait::Resized: reader.drawAgain(drawnWidth); break;
            case host::KeyWait::Continued:
                // Stopped by a signal rather than Ctrl-Z: the shell wrote
                // on the terminal meanwhile, and the line is drawn anew
                // where it left the cursor, as the editor's own reader does.
                el_set(editor, EL_REFRESH);
                break;
            case host::KeyWait::Ended:
                // The editor ends the line alike at the end of input and
                // when it cannot be read: no line comes.
                *character = L'\0';
                return -1;
            }
        }
    }

    int columns() {
        int columns = 0;
        el_get(editor_, EL_GETTC, "co", &columns, nullptr);
        return columns;
    }

    // The window changed size. The editor keeps its place in the line, but
    // not where the line's rows now stand: a terminal that wraps its rows
    // anew at the new width (tmux, and most others now) has moved them, one
    // that does not has cut them short. So the whole line is drawn again,
    // from the start of a row it stood on; Enter then leaves the cursor
    // below all of it, where the replies go.
    //
    // Above the cursor the line had as many rows as the editor drew on a
    // terminal that leaves them be, and as the new width makes on one that
    // wraps them anew (where the cursor may also be left at the end of a
    // full row). The cursor goes up the fewer of the two, so no row above
    // the line is wiped; where that was too few, the start of the old line
    // stays above the new one.
    void drawAgain(int drawnWidth) {
        el_resize(editor_);
        const int width = columns();
        const LineInfoW* line = el_wline(editor_);
        const std::size_t before =
            leastColumns(prompt_) +
            leastColumns(std::wstring_view(line->buffer, static_cast<std::size_t>(line->cursor - line->buffer)));
        std::size_t rowsAbove = before / static_cast<std::size_t>(drawnWidth);
        if (width != drawnWidth && before > 0) {
            rowsAbove = std::min(rowsAbove, (before - 1) / static_cast<std::size_t>(width));
        }
        std::fputs("\r", out_);
        bool placed = true;
        for (std::size_t row = 0; row < rowsAbove && placed; ++row) {
            placed = el_set(editor_, EL_ECHOTC, "-s", "up", nullptr) == 0;
        }
        if (!placed || el_set(editor_, EL_ECHOTC, "-s", "cd", nullptr) != 0) {
            // A terminal that cannot go up, or wipe what is below: a row of
            // its own.
            std::fputs("\n", out_);
        }
        // The prompt and the line from here, the cursor where it was.
        el_set(editor_, EL_REFRESH);
    }

    static unsigned char stop(EditLine*, int) {
        host::stopForCtrlZ();
        // The shell wrote on the terminal meanwhile: the prompt and the line
        // are drawn again.
        return CC_REDISPLAY;
    }

    static unsigned char dropLine(EditLine* editor, int) {
        readerOf(editor)->dropped_ = true;
        return CC_NEWLINE;
    }

    EditLine* editor_;
    History* history_;
    std::FILE* in_;
    std::FILE* out_;
    bool typedLinesShown_;
    std::string prompt_;
    bool dropped_ = false;
    OwnedStream ownedOut_;  // last: closed after the editor has ended
};

#endif

}  // namespace

std::unique_ptr<LineReader> makeLineReader(std::FILE* in, std::FILE* transcript, bool terminalIn, bool terminalOut) {
    if (terminalIn && host::consoleEditsLines()) {
        return std::make_unique<ConsoleLineReader>(terminalOut ? transcript : stderr, terminalOut);
    }
#if defined(TALORVEX_LINE_EDITING)
    // A person types, whatever the transcript goes to (`| tee log`): the
    // line is edited on the terminal, which is the transcript's own stream,
    // standard error, or the process's terminal.
    if (terminalIn && terminalOut) {
        return std::make_unique<EditedLineReader>(in, transcript, true);
    }
    if (terminalIn && host::isTerminal(stderr)) {
        return std::make_unique<EditedLineReader>(in, stderr, false);
    }
    if (std::FILE* terminal = terminalIn ? host::openOwnTerminal() : nullptr) {
        return std::make_unique<EditedLineReader>(in, OwnedStream(terminal));
    }
#else
    (void)in;
#endif
    // A person typing into a piped transcript still gets a prompt, on the
    // terminal rather than in the transcript.
    return std::make_unique<PlainLineReader>(!terminalIn   ? nullptr
                                             : terminalOut ? transcript
                                                           : stderr,
                                             terminalIn && terminalOut);
}

}  // namespace talorvex::chat
