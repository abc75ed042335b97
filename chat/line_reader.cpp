#include "chat/line_reader.h"

#include <iostream>

#if defined(TALORVEX_LINE_EDITING)
#include <histedit.h>
#endif

namespace talorvex::chat {

namespace {

class PlainLineReader final : public LineReader {
public:
    // prompts: where the prompt goes, or null when input is not a person.
    PlainLineReader(std::FILE* prompts, bool typedLinesShown) : prompts_(prompts), typedLinesShown_(typedLinesShown) {}

    Read read(const std::string& prompt, std::string& line) override {
        if (prompts_ != nullptr) {
            std::fputs(prompt.c_str(), prompts_);
            std::fflush(prompts_);
        }
        if (!std::getline(std::cin, line)) {
            return Read::End;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return Read::Line;
    }

    bool typedLinesShown() const override { return typedLinesShown_; }

private:
    std::FILE* prompts_;
    bool typedLinesShown_;
};

#if defined(TALORVEX_LINE_EDITING)

class EditedLineReader final : public LineReader {
public:
    EditedLineReader(std::FILE* in, std::FILE* out)
        : editor_(el_init("talorvex-chat", in, out, stderr)), history_(history_init()), out_(out) {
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
    }

    ~EditedLineReader() override {
        el_end(editor_);
        history_end(history_);
    }

    Read read(const std::string& prompt, std::string& line) override {
        prompt_ = prompt;
        dropped_ = false;
        int count = 0;
        const char* typed = el_gets(editor_, &count);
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

    bool typedLinesShown() const override { return true; }

private:
    static EditedLineReader* readerOf(EditLine* editor) {
        void* reader = nullptr;
        el_get(editor, EL_CLIENTDATA, &reader);
        return static_cast<EditedLineReader*>(reader);
    }

    static char* promptOf(EditLine* editor) { return readerOf(editor)->prompt_.data(); }

    static unsigned char dropLine(EditLine* editor, int) {
        readerOf(editor)->dropped_ = true;
        return CC_NEWLINE;
    }

    EditLine* editor_;
    History* history_;
    std::FILE* out_;
    std::string prompt_;
    bool dropped_ = false;
};

#endif

}  // namespace

std::unique_ptr<LineReader> makeLineReader(std::FILE* in, std::FILE* transcript, bool terminalIn,
                                           bool terminalOut) {
#if defined(TALORVEX_LINE_EDITING)
    if (terminalIn && terminalOut) {
        return std::make_unique<EditedLineReader>(in, transcript);
    }
#else
    (void)in;
#endif
    // A person typing into a piped transcript still gets a prompt, on the
    // terminal rather than in the transcript.
    return std::make_unique<PlainLineReader>(!terminalIn ? nullptr : terminalOut ? transcript : stderr,
                                             terminalIn && terminalOut);
}

}  // namespace talorvex::chat
