// The terminal host on a pseudo-terminal, typed at key by key as a person
// would: line editing, history and Ctrl-C reach the module as what the
// person saw on the line, in any language, with colour on, and with the
// transcript piped through tee.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/holds_in_order.h"
#include "tests/support/own_temp_file.h"

namespace {

using talorvex::testing::ownTempFile;
using talorvex::testing::readFile;

class Terminal {
public:
    // The terminal host with these arguments after --module; with a shell
    // pipeline, `sh -c` runs it, and "CHAT" in it stands for the host.
    explicit Terminal(std::vector<std::string> arguments = {"--raw"}, const std::string& pipeline = "",
                      const std::string& module = TALORVEX_MODULE_PATH, unsigned short columns = 120) {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = columns;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            // No locale from the environment: the host must manage UTF-8 itself.
            unsetenv("LANG");
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            std::string chat = std::string("'") + TALORVEX_CHAT_PATH + "' --module '" + module + "'";
            for (const std::string& argument : arguments) {
                chat += " '" + argument + "'";
            }
            if (!pipeline.empty()) {
                std::string command = pipeline;
                command.replace(command.find("CHAT"), 4, chat);
                execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
            } else {
                execl("/bin/sh", "sh", "-c", ("exec " + chat).c_str(), nullptr);
            }
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            close(master_);
        }
    }

    bool started() const { return pid_ > 0 && master_ >= 0; }

    void type(std::string_view keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads the screen until text appears after what earlier waits found.
    bool waitFor(std::string_view text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            const std::size_t at = screen_.find(text, seen_);
            if (at != std::string::npos) {
                seen_ = at + text.size();
                return true;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) {
                return false;
            }
        }
    }

    // Waits until the line editor has the terminal to itself: keys typed
    // before then would be taken by the terminal's own line discipline.
    bool waitForEditor() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        termios mode{};
        while (tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ICANON) != 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            readSome(1);
        }
        return true;
    }

    // The prompt is shown and the editor waits for keys.
    bool readyAt(std::string_view prompt) { return waitFor(prompt) && waitForEditor(); }

    // Reads what the screen shows for a moment at most.
    void watch(std::chrono::milliseconds pause) { readSome(static_cast<int>(pause.count())); }

    // Waits until the host is busy with work that Ctrl-C stops: it then
    // reads keys as they come, without waiting for one (the line editor
    // waits for at least one).
    bool waitForStoppableWork() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        termios mode{};
        while (tcgetattr(master_, &mode) == 0 && ((mode.c_lflag & ICANON) != 0 || mode.c_cc[VMIN] != 0)) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            readSome(1);
        }
        return true;
    }

    // The exit status once the program has ended, or -1.
    int waitForExit() {
        while (readSome(20000)) {
        }
        int status = 0;
        // Silent for 20 s and not ending within 5 more: it will not end by
        // itself (the destructor kills it).
        for (int wait = 0; wait < 500 && !exited_; ++wait) {
            exited_ = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!exited_) {
                usleep(10000);
            }
        }
        return exited_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& screen() const { return screen_; }

    // The window made narrower or wider (or taller or shorter), as a person
    // drags its edge.
    void resize(unsigned short columns, unsigned short rows = 40) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        ASSERT_EQ(ioctl(master_, TIOCSWINSZ, &size), 0);
    }

    // As a system or a closing terminal asks a program to end.
    void signal(int number) { kill(pid_, number); }

    // To the job in the terminal's foreground, as `kill -TSTP %1` would.
    void signalForeground(int number) { kill(-tcgetpgrp(master_), number); }

    // The terminal's mode as the program left it.
    termios mode() const {
        termios now{};
        tcgetattr(master_, &now);
        return now;
    }

private:
    bool readSome(int milliseconds) {
        pollfd ready{master_, POLLIN, 0};
        if (poll(&ready, 1, milliseconds) <= 0) {
            return false;
        }
        char chunk[4096];
        const ssize_t n = read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        screen_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    std::string screen_;
    std::size_t seen_ = 0;
};

// What a terminal shows of the bytes sent to it: rows of characters and a
// cursor, moved as xterm and tmux move them for the codes the line editor
// writes (TERM=xterm), with the cursor waiting at the end of a full row
// until the next character wraps it. A window made narrower or wider either
// wraps its rows anew at the new width, as tmux and most terminals now do,
// or leaves them as they are, cut short, as xterm and the Linux console do.
// (The screens of these tests never fill, so nothing scrolls off the top.)
class ScreenModel {
public:
    ScreenModel(std::size_t columns, bool rewraps) : columns_(columns), rewraps_(rewraps) {}

    // Takes what the terminal has been sent since the last call.
    void catchUp(const std::string& sent) {
        for (; taken_ < sent.size(); ++taken_) {
            take(static_cast<unsigned char>(sent[taken_]));
        }
    }

    void resize(std::size_t columns) {
        if (rewraps_) {
            rewrap(columns);
        } else {
            for (Row& row : rows_) {
                row.cells.resize(std::min(row.cells.size(), columns));
                row.wrapped = false;
            }
            column_ = std::min(column_, columns - 1);
            waiting_ = false;
        }
        columns_ = columns;
    }

    // The rows as they read, without the spaces at their ends, a line each.
    std::string text() const {
        std::string text;
        for (const Row& row : rows_) {
            std::string shown;
            for (const std::string& cell : row.cells) {
                shown += cell;
            }
            text += shown.substr(0, shown.find_last_not_of(' ') + 1) + "\n";
        }
        return text;
    }

    // The cursor's row and column.
    std::pair<std::size_t, std::size_t> cursor() const { return {row_, column_}; }

private:
    struct Row {
        std::vector<std::string> cells;  // a character each
        bool wrapped = false;            // it goes on in the next row
    };

    void take(unsigned char byte) {
        switch (state_) {
        case State::Text: takeText(byte); break;
        case State::Escape:
            state_ = byte == '[' ? State::Control : byte == ']' ? State::Title : State::Text;
            parameters_.clear();
            break;
        case State::Control:
            if (byte >= 0x40 && byte <= 0x7e) {
                control(static_cast<char>(byte));
                state_ = State::Text;
            } else {
                parameters_ += static_cast<char>(byte);
            }
            break;
        case State::Title:
            // A window title: it ends with BEL, or ESC and a backslash.
            state_ = byte == 0x07 ? State::Text : byte == 0x1b ? State::Escape : State::Title;
            break;
        }
    }

    void takeText(unsigned char byte) {
        if (byte == 0x1b) {
            state_ = State::Escape;
        } else if (byte == '\r') {
            column_ = 0;
            waiting_ = false;
        } else if (byte == '\n') {
            ++row_;
            waiting_ = false;
        } else if (byte == '\b') {
            column_ -= column_ > 0 ? 1 : 0;
            waiting_ = false;
        } else if (byte == '\t') {
            column_ = std::min(columns_ - 1, (column_ / 8 + 1) * 8);
        } else if ((byte & 0xc0) == 0x80 && !character_.empty()) {
            character_ += static_cast<char>(byte);
            if (character_.size() == characterLength_) {
                put(character_);
            }
        } else if (byte >= 0x20 && byte != 0x7f) {
            character_ = std::string(1, static_cast<char>(byte));
            characterLength_ = byte < 0x80 ? 1 : byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : 2;
            if (characterLength_ == 1) {
                put(character_);
            }
        }
    }

    void put(const std::string& character) {
        if (waiting_) {
            rowAt(row_).wrapped = true;
            ++row_;
            column_ = 0;
            waiting_ = false;
        }
        cellAt(row_, column_) = character;
        waiting_ = column_ + 1 == columns_;
        column_ += waiting_ ? 0 : 1;
        character_.clear();
    }

    // A control sequence: ESC [, its parameters, and the final character.
    void control(char final) {
        const bool own = !parameters_.empty() && (parameters_[0] == '?' || parameters_[0] == '>');
        const std::size_t given = own ? 0 : numberAt(0);
        const std::size_t count = std::max<std::size_t>(given, 1);
        waiting_ = false;
        Row& row = rowAt(row_);
        switch (own ? '\0' : final) {
        case 'A': row_ -= std::min(row_, count); break;
        case 'B': row_ += count; break;
        case 'C': column_ = std::min(columns_ - 1, column_ + count); break;
        case 'D': column_ -= std::min(column_, count); break;
        case 'G': column_ = std::min(columns_, count) - 1; break;
        case 'H': {
            const std::size_t split = parameters_.find(';');
            row_ = count - 1;
            column_ =
                split == std::string::npos ? 0 : std::min(columns_, std::max<std::size_t>(numberAt(split + 1), 1)) - 1;
            break;
        }
        case 'J':
            if (given == 0) {
                rows_.resize(row_ + 1);
            } else {
                rows_.clear();
                break;
            }
            [[fallthrough]];
        case 'K':
            row.cells.resize(std::min(row.cells.size(), column_));
            row.wrapped = false;
            break;
        case 'P':
            if (column_ < row.cells.size()) {
                row.cells.erase(
                    row.cells.begin() + static_cast<std::ptrdiff_t>(column_),
                    row.cells.begin() + static_cast<std::ptrdiff_t>(std::min(row.cells.size(), column_ + count)));
            }
            break;
        case '@':
            if (column_ < row.cells.size()) {
                row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(column_), count, " ");
                row.cells.resize(std::min(row.cells.size(), columns_));
            }
            break;
        default: break;  // colours, modes: nothing a row shows
        }
    }

    // The number written from there in the parameters; 0 if none.
    std::size_t numberAt(std::size_t at) const {
        std::size_t number = 0;
        for (; at < parameters_.size() && parameters_[at] >= '0' && parameters_[at] <= '9'; ++at) {
            number = number * 10 + static_cast<std::size_t>(parameters_[at] - '0');
        }
        return number;
    }

    // Each line, its rows joined, cut anew at the new width; the cursor
    // keeps its place in its line, as tmux keeps it.
    void rewrap(std::size_t columns) {
        std::vector<Row> rows;
        std::size_t row = 0;
        std::size_t column = 0;
        for (std::size_t first = 0; first < rows_.size();) {
            std::vector<std::string> line;
            std::size_t cursorAt = std::string::npos;
            std::size_t last = first;
            for (;; ++last) {
                if (last == row_) {
                    cursorAt = line.size() + column_ + (waiting_ ? 1 : 0);
                }
                line.insert(line.end(), rows_[last].cells.begin(), rows_[last].cells.end());
                if (!rows_[last].wrapped || last + 1 == rows_.size()) {
                    break;
                }
            }
            const std::size_t start = rows.size();
            for (std::size_t at = 0; at == 0 || at < line.size(); at += columns) {
                const auto from = line.begin() + static_cast<std::ptrdiff_t>(at);
                rows.push_back({std::vector<std::string>(
                                    from, from + static_cast<std::ptrdiff_t>(std::min(columns, line.size() - at))),
                                at + columns < line.size()});
            }
            if (cursorAt != std::string::npos) {
                row = start;
                column = cursorAt;
                while (rows[row].wrapped && column >= rows[row].cells.size()) {
                    column -= rows[row].cells.size();
                    ++row;
                }
            }
            first = last + 1;
        }
        rows_ = std::move(rows);
        row_ = row;
        waiting_ = column >= columns;
        column_ = std::min(column, columns - 1);
    }

    Row& rowAt(std::size_t row) {
        if (rows_.size() <= row) {
            rows_.resize(row + 1);
        }
        return rows_[row];
    }

    std::string& cellAt(std::size_t row, std::size_t column) {
        std::vector<std::string>& cells = rowAt(row).cells;
        if (cells.size() <= column) {
            cells.resize(column + 1, " ");
        }
        return cells[column];
    }

    enum class State { Text, Escape, Control, Title };

    std::size_t columns_;
    bool rewraps_;
    std::vector<Row> rows_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    bool waiting_ = false;  // at the end of a full row, for the next character to wrap
    State state_ = State::Text;
    std::string parameters_;
    std::string character_;  // the bytes of a character begun
    std::size_t characterLength_ = 0;
    std::size_t taken_ = 0;
};

// Reads the screen until the model shows what shows asks for.
template <typename Shows>
bool waitForScreen(Terminal& terminal, ScreenModel& screen, Shows shows) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (screen.catchUp(terminal.screen()); !shows(); screen.catchUp(terminal.screen())) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        terminal.watch(std::chrono::milliseconds(100));
    }
    return true;
}

// Text as rows of the width, a line each, as ScreenModel::text shows them.
std::string rowsOf(const std::string& text, std::size_t columns) {
    std::string rows;
    for (std::size_t at = 0; at < text.size(); at += columns) {
        const std::string row = text.substr(at, columns);
        rows += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
    }
    return rows;
}

constexpr std::string_view kPrompt = "[channel] you> ";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kUp = "\x1b[A";

// A shell loop that waits until the file at path holds text (the host has
// started when its log holds the greeting).
std::string untilFileHolds(const std::string& path, const std::string& text) {
    return "while ! grep -q '" + text + "' '" + path + "' 2>/dev/null; do sleep 0.05; done";
}

// "(1d8)", Left, BackSpace, "6": the module gets what the line shows.
void typeAnEditedLine(Terminal& terminal) {
    terminal.type("(1d8)");
    terminal.type(kLeft);
    terminal.type(
        "\x7f"
        "6\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
}

// A /stats run too long to end by itself, typed at the prompt: once it is
// under way, Ctrl-C stops it (perhaps before its first roll) and the prompt
// comes back.
void startALongStatsRun(Terminal& terminal) {
    terminal.type("/stats (3d6) 10000000\r");
    ASSERT_TRUE(terminal.waitForStoppableWork()) << terminal.screen();
}
void stopTheStatsRunByCtrlC(Terminal& terminal) {
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("/stats stopped by Ctrl-C after ")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
}

// Standard error goes elsewhere: the line is still edited on the terminal.
TEST(ChatTerminalTest, EditedLinesHistoryAndCtrlC) {
    Terminal terminal({"--raw"}, "exec CHAT 2>/dev/null");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    typeAnEditedLine(terminal);
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    // Up brings the line back from the history.
    terminal.type(kUp);
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    // Ctrl-C drops the line being typed, whole as it may be; the session
    // goes on.
    terminal.type("(2d6)");
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("^C")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d4)\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D4}[/B] = [")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("{2D"), std::string::npos) << terminal.screen();
    // The editor has shown the typed line; the transcript does not repeat it.
    EXPECT_EQ(terminal.screen().find("[channel] you: (1d4)"), std::string::npos) << terminal.screen();

    // A line sent twice in a row is kept once, and an empty line not at
    // all: Up, Up reaches the line before. (Enter alone is no end of input.)
    for (const char* line : {"(1d2)\r", "(1d3)\r", "(1d3)\r", "\r"}) {
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        terminal.type(line);
    }
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type(kUp);
    terminal.type(kUp);
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D2}[/B] = [")) << terminal.screen();

    // Ctrl-D leaves, with the cursor on a line of its own.
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_TRUE(terminal.screen().ends_with("\n")) << terminal.screen();
}

// The history keeps the last thousand lines: after 1001, Up as often goes
// no further back than the second.
TEST(ChatTerminalTest, TheHistoryKeepsTheLastThousandLines) {
    const std::string tracePath = ownTempFile("history-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    for (int line = 1; line <= 1001; ++line) {
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        terminal.type("line " + std::to_string(line) + "\r");
    }
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    std::string keys;
    for (int up = 0; up < 1001; ++up) {
        keys += kUp;
    }
    terminal.type(keys + "\r");
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    const std::string trace = readFile(tracePath);
    const auto sent = [&](const std::string& line) {
        int times = 0;
        for (std::size_t at = trace.find(" you " + line + " 0\n"); at != std::string::npos;
             at = trace.find(" you " + line + " 0\n", at + 1)) {
            ++times;
        }
        return times;
    };
    EXPECT_EQ(sent("line 1"), 1);
    EXPECT_EQ(sent("line 2"), 2);
    EXPECT_EQ(sent("line 3"), 1);
}

// A window made narrower while the editor waits: a long line then wraps at
// the new width instead of running past the edge.
TEST(ChatTerminalTest, TheEditorFollowsTheWindowsWidth) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.resize(40);
    terminal.watch(std::chrono::milliseconds(200));
    const std::string line(60, 'a');
    terminal.type(line);
    ASSERT_TRUE(terminal.waitFor("aaaaaaaaaaaaaaaaaaaa")) << terminal.screen();
    terminal.watch(std::chrono::milliseconds(300));
    EXPECT_EQ(terminal.screen().find(line), std::string::npos) << "no wrap at 40 columns:\n" << terminal.screen();
    terminal.type("\r\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
}

// The window resized while a line is typed, so that it takes more rows or
// fewer: once more is typed and sent, the whole line stands right above the
// reply, and the transcript above it stays, whether the terminal wraps its
// rows anew or cuts them short. The host cannot tell the two kinds apart:
// where they put the cursor on different rows of the line, the first row of
// the old line stays above the new one on the kind where it had more rows.
TEST(ChatTerminalTest, ALineTypedWhileTheWindowChangesStaysWholeAboveTheReply) {
    struct Case {
        const char* what;
        std::size_t drawn;  // columns of the prompt and the line before the change
        unsigned short columns;
        unsigned short newColumns;
        unsigned short newRows;
        unsigned short thenColumns;  // once the line is drawn again, the width it changes to next; 0: none
        bool oldRowStaysIfRewrapped;
        bool oldRowStaysIfCut;
    };
    const std::string greeting = "[private] you -> you (via Talorvex): This is your private dice rolling area.";
    for (const Case& c :
         {Case{"a full row made narrower", 100, 100, 70, 40, 0, false, false},
          Case{"a shorter line made narrower than it", 56, 100, 30, 40, 0, true, false},
          Case{"two rows made wider, to one and a column", 151, 100, 150, 40, 0, false, false},
          Case{"two rows made wider, to just their length", 150, 100, 150, 40, 0, false, true},
          Case{"a full row, the window only made shorter", 100, 100, 100, 30, 0, false, false},
          Case{"a row one short of full, the window only made shorter", 99, 100, 100, 30, 0, false, false},
          Case{"a full row made narrower twice", 100, 100, 70, 40, 50, false, false}}) {
        for (const bool rewraps : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (rewraps ? ", rows wrapped anew" : ", rows cut short"));
            Terminal terminal({"--raw"}, "", TALORVEX_MODULE_PATH, c.columns);
            ASSERT_TRUE(terminal.started());
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
            ScreenModel screen(c.columns, rewraps);
            screen.catchUp(terminal.screen());
            const std::size_t promptRow = screen.cursor().first;
            const std::string line = "(1d6)" + std::string(c.drawn - kPrompt.size() - 5, 'x');
            terminal.type(line);
            // The whole echo is read before the window changes.
            const std::pair<std::size_t, std::size_t> end{promptRow + c.drawn / c.columns, c.drawn % c.columns};
            ASSERT_TRUE(waitForScreen(terminal, screen, [&] { return screen.cursor() == end; })) << screen.text();
            terminal.resize(c.newColumns, c.newRows);
            screen.resize(c.newColumns);
            std::size_t columns = c.newColumns;
            if (c.thenColumns != 0) {
                // Dragged on: the second change comes once the line is
                // drawn again at the first width (wiping below it first),
                // the last thing on the screen.
                ASSERT_TRUE(terminal.waitFor("\x1b[J")) << terminal.screen();
                ASSERT_TRUE(waitForScreen(terminal, screen, [&] {
                    return screen.text().ends_with(rowsOf(std::string(kPrompt) + line, columns)) &&
                           screen.cursor().second == c.drawn % columns;
                })) << screen.text();
                terminal.resize(c.thenColumns, c.newRows);
                screen.resize(c.thenColumns);
                columns = c.thenColumns;
            }
            terminal.type(" more\r");
            ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
            screen.catchUp(terminal.screen());
            std::string expected = rowsOf(rewraps ? greeting : greeting.substr(0, columns), columns);
            if (rewraps ? c.oldRowStaysIfRewrapped : c.oldRowStaysIfCut) {
                expected += (std::string(kPrompt) + line).substr(0, std::min(c.columns, c.newColumns)) + "\n";
            }
            expected += rowsOf(std::string(kPrompt) + line + " more", columns) + "[channel] you (via Talorvex):";
            EXPECT_NE(screen.text().find(expected), std::string::npos) << expected << "\nin:\n" << screen.text();
        }
    }
}

constexpr std::string_view kQuotedInsert = "\x16";  // Ctrl-V: the next key as it is, ESC included

// Letters outside ASCII are typed, edited and sent whole, though the
// environment names no locale; the trace shows what the module got.
TEST(ChatTerminalTest, AnyLanguageIsTypedEditedAndSent) {
    const std::string tracePath = ownTempFile("terminal-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("/nick Jos\xc3\xa9\r");
    ASSERT_TRUE(terminal.waitFor("-- you are now sending as Jos\xc3\xa9 (")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt("[channel] Jos\xc3\xa9> ")) << terminal.screen();
    // "(1d6) ¡olé!", then Left twice and BackSpace: the "l" goes.
    terminal.type("(1d6) \xc2\xa1ol\xc3\xa9!");
    terminal.type(kLeft);
    terminal.type(kLeft);
    terminal.type("\x7f\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt("[channel] Jos\xc3\xa9> ")) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_NE(readFile(tracePath).find("PLUGIN: onTextMessageEvent 1 2 2 Jos\xc3\xa9 (1d6) \xc2\xa1o\xc3\xa9! 0\n"),
              std::string::npos)
        << readFile(tracePath);
}

// Bytes typed that are not UTF-8 are dropped, as the line editor always
// dropped them: a byte that begins no character, and a character cut short,
// though the byte that cut it short begins a character of its own.
TEST(ChatTerminalTest, BytesThatAreNotUtf8AreDropped) {
    const std::string tracePath = ownTempFile("not-utf8-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type(
        "(1\xff"
        "d\xc3"
        "6) \xe2\x82\xc3\xa9!\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_NE(readFile(tracePath).find("PLUGIN: onTextMessageEvent 1 2 1 you (1d6) \xc3\xa9! 0\n"), std::string::npos)
        << readFile(tracePath);
}

// With colour on, what others wrote still reaches the terminal only as
// visible text, the trace shown on the terminal included, and a long
// /stats stops on Ctrl-C with what it rolled.
TEST(ChatTerminalTest, ColourOnControlsShownAndStatsStoppedByCtrlC) {
    Terminal terminal({"--trace", "/dev/tty"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d1)");
    terminal.type(kQuotedInsert);
    terminal.type("\x1b]0;PWNED");
    terminal.type(kQuotedInsert);
    terminal.type("\x07\r");
    // The module's trace repeats the message; on the terminal it is visible.
    // (It is shown beside the chat, not in step with it.)
    ASSERT_TRUE(terminal.waitFor("More!PLUGIN: onTextMessageEvent 1 2 1 you ^[]0;PWNED^G 0")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("PLUGIN: onTextMessageEvent 1 2 1 you (1d1)^[]0;PWNED^G 0"), std::string::npos);
    EXPECT_NE(terminal.screen().find("\x1b[31m1"), std::string::npos) << "the reply's red face";
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type("/bo");
    terminal.type(kQuotedInsert);
    terminal.type("\x1b[2Jgus\r");
    ASSERT_TRUE(terminal.waitFor("\x1b[2m-- unknown command /bo^[[2jgus;")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();

    // Once the progress line shows, a roll has been made: there is a report.
    terminal.type("/stats (3d6) 10000000\r");
    ASSERT_TRUE(terminal.waitFor("-- rolling (3d6): ")) << terminal.screen();
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("/stats stopped by Ctrl-C after ")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor("Verdict: ")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    // The Ctrl-C stopped that run only: the next runs to its end.
    terminal.type("/stats (1d6) 1000\r");
    ASSERT_TRUE(terminal.waitFor("Rolled (1d6) 1000 times through the module")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    // ESC reaches the screen only in the host's own colour codes.
    const std::string& screen = terminal.screen();
    for (std::size_t at = screen.find('\x1b', screen.find("PLUGIN:")); at != std::string::npos;
         at = terminal.screen().find('\x1b', at + 1)) {
        EXPECT_EQ(terminal.screen().compare(at, 2, "\x1b["), 0)
            << ::testing::PrintToString(terminal.screen().substr(at, 20));
    }
    EXPECT_EQ(terminal.screen().find("\x1b]0;PWNED"), std::string::npos) << terminal.screen();
}

// The trace shown on the same terminal (--trace /dev/tty) is written before
// the prompt, never after it: the person types beside the prompt.
TEST(ChatTerminalTest, TheTraceOnTheTerminalComesBeforeThePrompt) {
    Terminal terminal({"--raw", "--trace", "/dev/tty"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    // The module traces every character: a long line keeps the trace
    // coming while the chat would draw its prompt.
    const std::string longLine = "(1d6 " + std::string(400, 'x') + ")\r";
    const std::string longTraceEnd = ">[B]{1D6}[/B] = [";  // its last trace line: the reply
    const std::pair<std::string, std::string> lines[] = {{longLine, longTraceEnd},
                                                         {"no dice\r", "you no dice 0"},
                                                         {longLine, longTraceEnd},
                                                         {longLine, longTraceEnd},
                                                         {longLine, longTraceEnd}};
    for (const auto& [line, traceEnd] : lines) {
        const std::size_t before = terminal.screen().size();
        terminal.type(line);
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        // By the time the prompt is on the screen, so is the line's whole
        // trace, before it.
        const std::size_t prompt = terminal.screen().rfind(kPrompt);
        const std::size_t traced = terminal.screen().find(traceEnd, before);
        EXPECT_TRUE(traced != std::string::npos && traced < prompt)
            << ::testing::PrintToString(terminal.screen().substr(before));
    }
    // Lines typed in a burst are each answered in turn: waiting for the
    // trace never stalls the chat (sixty stalls would outlast the wait).
    std::string burst;
    for (int line = 0; line < 60; ++line) {
        burst += "(1d1)\r";
    }
    terminal.type(burst + "/nick done\r");
    EXPECT_TRUE(terminal.waitFor("-- you are now sending as done")) << terminal.screen();
    // How the host marks its place in the trace is its own affair.
    EXPECT_EQ(terminal.screen().find("^@"), std::string::npos) << terminal.screen();
}

// Out of descriptors for showing the trace on the terminal: the host says so
// and stops, rather than losing the trace or the chat.
TEST(ChatTerminalTest, NoDescriptorsToShowTheTraceGetsAClearLine) {
    // How many descriptors a run inherits depends on who starts it: the
    // limit is raised one at a time until the session runs (its input ends
    // at once). Below that, a run that reached the program ends with one
    // clear line, these two among them.
    std::set<std::string> lines;
    for (int limit = 4; limit <= 40; ++limit) {
        Terminal terminal({"--raw", "--trace", "/dev/tty"},
                          "exec </dev/null; ulimit -n " + std::to_string(limit) + "; exec CHAT");
        ASSERT_TRUE(terminal.started());
        const int status = terminal.waitForExit();
        if (status == 0) {
            break;
        }
        const std::string& screen = terminal.screen();
        if (!screen.starts_with("talorvex-chat: ")) {
            continue;  // too few for the system's loader, or a sanitizer's runtime, to start the program
        }
        EXPECT_EQ(status, 1) << limit << ": " << screen;
        EXPECT_EQ(screen.find("\r\n"), screen.size() - 2) << limit << ": " << screen;
        lines.insert(screen);
    }
    EXPECT_TRUE(lines.contains(
        "talorvex-chat: cannot keep the trace: cannot show the trace on /dev/tty: Too many open files\r\n"));
    EXPECT_TRUE(lines.contains(
        "talorvex-chat: cannot keep the trace: cannot redirect standard output to /dev/tty: Too many open files\r\n"));
}

// A module that leaves part of a line of its trace in its standard output's
// buffer still has it shown before the prompt: the host pushes it out first.
TEST(ChatTerminalTest, AnUnflushedTraceIsShownBeforeThePromptToo) {
    Terminal terminal({"--raw", "--trace", "/dev/tty"}, "", TALORVEX_LIFECYCLE_MODULE_PATH);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt("[channel] you> ")) << terminal.screen();
    terminal.type("part\r");
    ASSERT_TRUE(terminal.waitFor("message 1 2 0 1 you uid-you part 0\r\na line begun but not ended"))
        << terminal.screen();
    ASSERT_TRUE(terminal.readyAt("[channel] you> ")) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
}

// Ctrl-Z stops the host, at the prompt and during /stats, with the terminal
// as the host found it; after fg the prompt and the half-typed line are
// drawn again, and /stats goes on. (A shell with job control runs it.)
TEST(ChatTerminalTest, CtrlZStopsAndFgResumes) {
    Terminal terminal({"--raw"},
                      "set -m; CHAT; status=$?; while [ $status = 148 ]; do echo 'stopped: 148'; "
                      "read answer; fg; status=$?; done; echo \"ended: $status\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    const auto stopsWithTheTerminalRestored = [&] {
        terminal.type("\x1a");
        ASSERT_TRUE(terminal.waitFor("stopped: 148")) << terminal.screen();
        const termios mode = terminal.mode();
        EXPECT_NE(mode.c_lflag & ECHO, 0u);
        EXPECT_NE(mode.c_lflag & ICANON, 0u);
        EXPECT_NE(mode.c_lflag & ISIG, 0u);
        terminal.type("\r");
    };
    terminal.type("(1d6) half");
    stopsWithTheTerminalRestored();
    ASSERT_TRUE(terminal.waitFor(std::string(kPrompt) + "(1d6) half")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type(" more\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    EXPECT_NE(terminal.screen().find(std::string(kPrompt) + "(1d6) half more"), std::string::npos) << terminal.screen();

    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    startALongStatsRun(terminal);
    stopsWithTheTerminalRestored();
    ASSERT_TRUE(terminal.waitForStoppableWork()) << terminal.screen();
    // Other keys are passed over while /stats rolls.
    terminal.type("x");
    stopTheStatsRunByCtrlC(terminal);
    terminal.type("\x04");
    EXPECT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
}

// Stopped from outside while a line is typed (`kill -TSTP`), and brought
// back with fg: the prompt and the half-typed line are drawn again, and the
// line goes on. (A shell with job control runs it.)
TEST(ChatTerminalTest, AStopFromOutsideAndFgBringBackTheLine) {
    Terminal terminal({"--raw"}, "set -m; CHAT; echo 'stopped'; read answer; fg; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d6) half");
    ASSERT_TRUE(terminal.waitFor("(1d6) half")) << terminal.screen();
    terminal.signalForeground(SIGTSTP);
    ASSERT_TRUE(terminal.waitFor("stopped")) << terminal.screen();
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor(std::string(kPrompt) + "(1d6) half")) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type(" more\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    EXPECT_NE(terminal.screen().find(std::string(kPrompt) + "(1d6) half more"), std::string::npos) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
}

// An interrupt from outside (`kill -INT`, not Ctrl-C, which is a key) while
// a line is edited ends the session as the end of input would, as the line
// editor always did: the half-typed line is not sent.
TEST(ChatTerminalTest, AnInterruptFromOutsideEndsAnEditedSessionWithoutTheLine) {
    const std::string tracePath = ownTempFile("interrupted-edit-trace.txt");
    Terminal terminal({"--raw", "--trace", tracePath});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d6) half");
    ASSERT_TRUE(terminal.waitFor("(1d6) half")) << terminal.screen();
    terminal.signal(SIGINT);
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_EQ(readFile(tracePath).find("half"), std::string::npos) << readFile(tracePath);
}

// The editor changes the terminal's settings while a line is typed, and to
// its own idea of a terminal in between: a session ended by Ctrl-D leaves
// them as the person had them.
TEST(ChatTerminalTest, TheTerminalsOwnSettingsOutlastTheSession) {
    Terminal terminal({"--raw"}, "stty -echoctl -iexten echonl; exec CHAT");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("(1d1)\r");
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    const termios mode = terminal.mode();
    EXPECT_EQ(mode.c_lflag & (ECHOCTL | IEXTEN | ECHONL), tcflag_t{ECHONL});
}

// Stopped by Ctrl-Z during /stats and sent on with bg, the host rolls on in
// the background to its report: only a job in the foreground touches the
// terminal's mode. (A sanitized build may take a minute.)
TEST(ChatTerminalTest, StatsSentToTheBackgroundRollsOnToItsReport) {
    Terminal terminal({"--raw"}, "set -m; CHAT; echo \"stopped: $?\"; bg; sleep 300");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("/stats (3d6) 1000000\r");
    ASSERT_TRUE(terminal.waitForStoppableWork()) << terminal.screen();
    terminal.type("\x1a");
    ASSERT_TRUE(terminal.waitFor("stopped: 148")) << terminal.screen();
    bool reported = false;
    for (int wait = 0; wait < 6 && !reported; ++wait) {
        reported = terminal.waitFor("Verdict: ");
    }
    EXPECT_TRUE(reported) << terminal.screen();
}

// --stats stopped by Ctrl-C on a terminal tells the shell so. Stopped or
// not, the terminal gets its echo and line mode back.
TEST(ChatTerminalTest, StatsStoppedByCtrlCExitsWith130) {
    Terminal terminal({"--stats", "(3d6)", "10000000"});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("-- rolling (3d6): ")) << terminal.screen();
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("/stats stopped by Ctrl-C after ")) << terminal.screen();
    EXPECT_EQ(terminal.waitForExit(), 130) << terminal.screen();
    EXPECT_EQ(terminal.mode().c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON});

    Terminal finished({"--stats", "(3d6)", "1000"});
    ASSERT_TRUE(finished.started());
    EXPECT_EQ(finished.waitForExit(), 0) << finished.screen();
    EXPECT_NE(finished.screen().find("Verdict: "), std::string::npos) << finished.screen();
    EXPECT_EQ(finished.mode().c_lflag & (ECHO | ICANON), tcflag_t{ECHO | ICANON});
}

// `| tee log`: the line is still edited on the terminal, the log gets the
// transcript, the prompt never lands inside a transcript line (though tee
// is late to start reading), and Ctrl-C during /stats leaves tee running.
TEST(ChatTerminalTest, ATranscriptThroughTeeKeepsEditingAndTee) {
    const std::string logPath = ownTempFile("tee-log.txt");
    Terminal terminal({"--raw"}, "CHAT | { sleep 0.1; exec tee '" + logPath + "'; }; echo \"pipeline ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    typeAnEditedLine(terminal);
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    startALongStatsRun(terminal);
    stopTheStatsRunByCtrlC(terminal);
    terminal.type("(1d4)\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D4}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    ASSERT_TRUE(terminal.waitFor("pipeline ended: 0")) << "tee lived on\n" << terminal.screen();
    terminal.waitForExit();

    const std::string log = readFile(logPath);
    for (const char* line : {"[channel] you: (1d6)\n", "/stats stopped by Ctrl-C after ", "[channel] you: (1d4)\n",
                             "(via Talorvex): [B]{1D4}[/B] = ["}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in the log:\n" << log;
    }
    EXPECT_EQ(log.find(kPrompt), std::string::npos) << "prompts stay out of the log:\n" << log;
    // Every transcript line starts a line of the screen: no prompt before it.
    for (const std::string line : {"Loaded Talorvex", "[channel] you: "}) {
        for (std::size_t at = terminal.screen().find(line); at != std::string::npos;
             at = terminal.screen().find(line, at + 1)) {
            EXPECT_TRUE(at == 0 || terminal.screen()[at - 1] == '\n') << terminal.screen().substr(at - 20, 60);
        }
    }
}

// The transcript and errors in files while a person types: the line is
// edited on the process's own terminal, or, where it has none, read as it
// comes after a prompt on standard error, never in the transcript; either
// way the transcript holds each typed line.
TEST(ChatTerminalTest, ATranscriptInAFileStillHoldsTheTypedLines) {
    struct Case {
        const char* shell;  // how the host is started, its transcript going to LOG
        bool edited;        // on the screen
        bool prompted;      // whether the log holds prompts too
    };
    for (const Case& c : {Case{"CHAT >LOG 2>/dev/null", true, false}, Case{"setsid -w CHAT >LOG 2>&1", false, true},
                          Case{"setsid -w CHAT >LOG 2>/dev/null", false, false}}) {
        const std::string logPath = ownTempFile("transcript-log.txt");
        std::string shell = c.shell;
        shell.replace(shell.find("LOG"), 3, "'" + logPath + "'");
        Terminal terminal({"--raw"}, shell + "; echo \"ended: $?\"");
        ASSERT_TRUE(terminal.started());
        if (c.edited) {
            // Edited on the screen: Ctrl-D is read once the editor is back.
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        }
        terminal.type("(1d1)\r");
        if (c.edited) {
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        }
        terminal.type("\x04");
        ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
        const std::string log = readFile(logPath);
        EXPECT_TRUE(
            talorvex::testing::holdsInOrder(log, {"[channel] you: (1d1)\n", "[channel] you (via Talorvex): [B]{1D1}"}))
            << c.shell << ":\n"
            << log;
        EXPECT_EQ(log.find(kPrompt) != std::string::npos, c.prompted) << c.shell << ":\n" << log;
        if (!c.prompted) {
            // The line that Ctrl-D ends is the terminal's: the transcript's
            // last line is the module's answer.
            EXPECT_FALSE(log.ends_with("\n\n")) << c.shell << ":\n" << log;
        }
    }
}

// Typed on a terminal that is not the program's own (`setsid`), a line is
// read as it comes; an interrupt from outside while it waits is no end of
// the input: the read carries on, and the line typed next is sent.
TEST(ChatTerminalTest, AnInterruptLeavesAPlainReadOfTheTerminalGoing) {
    const std::string logPath = ownTempFile("interrupted-log.txt");
    Terminal terminal(std::vector<std::string>{"--raw"},
                      "setsid -w CHAT </dev/tty >'" + logPath + "' 2>&1 & pid=$!; " +
                          untilFileHolds(logPath, "dice rolling area") +
                          "; kill -INT $pid; echo interrupted; wait $pid; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("interrupted")) << terminal.screen();
    terminal.watch(std::chrono::milliseconds(200));
    terminal.type("(1d1)\r");
    terminal.type("\x04");
    ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
    const std::string log = readFile(logPath);
    EXPECT_NE(log.find("[channel] you (via Talorvex): [B]{1D1}"), std::string::npos) << log;
}

// Asked to end at the prompt, or during /stats while Ctrl-C is read as a
// key: the terminal gets its echo and line editing back, the line is
// finished, and the exit status names the signal.
TEST(ChatTerminalTest, EndingSignalsRestoreTheTerminal) {
    struct Case {
        int number;
        int status;
        bool duringStats;
    };
    for (const Case& c : {Case{SIGTERM, 143, true}, Case{SIGHUP, 129, true}, Case{SIGTERM, 143, false}}) {
        Terminal terminal(std::vector<std::string>{});
        ASSERT_TRUE(terminal.started());
        ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
        if (c.duringStats) {
            // A run before: each run takes the keys afresh.
            terminal.type("/stats (1d6) 100\r");
            ASSERT_TRUE(terminal.waitFor("Verdict: ")) << terminal.screen();
            ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
            terminal.type("/stats (3d6) 10000000\r");
            ASSERT_TRUE(terminal.waitFor("-- rolling (3d6): ")) << terminal.screen();
            ASSERT_EQ(terminal.mode().c_lflag & ECHO, 0u) << "Ctrl-C is a key while /stats runs";
        }
        terminal.signal(c.number);
        EXPECT_EQ(terminal.waitForExit(), c.status) << terminal.screen();
        const termios mode = terminal.mode();
        EXPECT_NE(mode.c_lflag & ECHO, 0u) << c.number << " " << c.duringStats;
        EXPECT_NE(mode.c_lflag & ICANON, 0u) << c.number << " " << c.duringStats;
        EXPECT_NE(mode.c_lflag & ISIG, 0u) << c.number << " " << c.duringStats;
        EXPECT_TRUE(terminal.screen().ends_with("\n")) << terminal.screen();
    }
}

// Input closed (`<&-`) while the chat is shown on a terminal: the session
// ends at once, as at the end of input, and never reads the terminal's keys.
TEST(ChatTerminalTest, AClosedInputEndsTheSessionOnATerminalToo) {
    Terminal terminal({"--raw"}, "exec CHAT <&-");
    ASSERT_TRUE(terminal.started());
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
}

// A script's input, its chat shown on the terminal: Ctrl-C while the host
// waits for input ends it as any program of the pipeline (the shell and the
// script's writer ignore Ctrl-C here, to tell what the host did); asked to
// end during /stats, it finishes the progress line for the shell's next.
TEST(ChatTerminalTest, AScriptShownOnTheTerminalEndsAsAPipelinesProgram) {
    // (The writer in the background holds the pipe open and leaves the
    // pipeline free to end with the host.)
    Terminal interrupted({"--raw"}, "trap '' INT; { sleep 10 & } | CHAT; echo \"ended: $?\"");
    ASSERT_TRUE(interrupted.started());
    ASSERT_TRUE(interrupted.waitFor("dice rolling area")) << interrupted.screen();
    interrupted.type("\x03");
    EXPECT_TRUE(interrupted.waitFor("ended: 130")) << interrupted.screen();

    // The shell sends the request once the test types Enter (unechoed).
    Terminal asked(std::vector<std::string>{},
                   "stty -echo; { echo '/stats (3d6) 10000000'; sleep 10 & } | CHAT & "
                   "pid=$!; read go; kill -TERM $pid; wait $pid; echo \"ended: $?\"");
    ASSERT_TRUE(asked.started());
    ASSERT_TRUE(asked.waitFor("-- rolling (3d6): ")) << asked.screen();
    asked.type("\r");
    EXPECT_TRUE(asked.waitFor("\nended: 143")) << asked.screen();
}

// Neither input nor transcript on the terminal (a script run from it):
// asked to end, the host leaves the terminal as it is.
TEST(ChatTerminalTest, AScriptsHostAskedToEndWritesNothingOnTheTerminal) {
    const std::string logPath = ownTempFile("ended-script-log.txt");
    // Input that never ends: a pipe the shell holds open and never writes.
    const std::string inputPath = ownTempFile("ended-script-input");
    Terminal terminal(std::vector<std::string>{"--raw"}, "mkfifo '" + inputPath + "'; exec 3<>'" + inputPath +
                                                             "'; CHAT <'" + inputPath + "' >'" + logPath + "' 2>&1 & " +
                                                             untilFileHolds(logPath, "dice rolling area") +
                                                             "; kill -TERM $!; wait $!; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("ended: 143")) << terminal.screen();
    EXPECT_TRUE(terminal.screen().starts_with("ended: 143")) << terminal.screen();
}

// /stats in a background job rolls without taking the terminal's keys: only
// the foreground job may change the terminal's mode (a job in the background
// that tries is stopped).
TEST(ChatTerminalTest, StatsInABackgroundJobLeavesTheTerminalAlone) {
    Terminal terminal({"--stats", "(1d6)", "100000"}, "set -m; CHAT & wait $!; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("Verdict: "), std::string::npos) << terminal.screen();
}

// The transcript's reader gone while /stats has the terminal's keys (`| head`
// ended): the host ends as such a program does, with the terminal as it was.
TEST(ChatTerminalTest, AReaderGoneDuringStatsLeavesTheTerminalAsItWas) {
    Terminal terminal({"--stats", "(1d6)", "600000"}, "CHAT | (sleep 0.05; head -c 1); echo \" ended: $?\"");
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor(" ended: ")) << terminal.screen();
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    const termios mode = terminal.mode();
    EXPECT_NE(mode.c_lflag & ECHO, 0u);
    EXPECT_NE(mode.c_lflag & ICANON, 0u);
    EXPECT_NE(mode.c_lflag & ISIG, 0u);
}

// Neither input nor transcript on the terminal (a script run from it):
// Ctrl-C is a signal then, and it stops /stats with what was rolled, as a
// typed Ctrl-C does; the session goes on with the rest of its input. (The
// shell itself would end on Ctrl-C; the trap keeps it for the echo.)
TEST(ChatTerminalTest, CtrlCStopsStatsOfAScript) {
    const std::string logPath = ownTempFile("script-log.txt");
    const std::string tracePath = ownTempFile("script-trace.txt");
    Terminal terminal(
        std::vector<std::string>{"--raw", "--trace", tracePath},
        "trap : INT; printf '/stats (3d6) 10000000\\n(1d4)\\n' | CHAT >'" + logPath + "' 2>&1; echo \"ended: $?\"");
    ASSERT_TRUE(terminal.started());
    // Rolling has begun once the trace says it leaves the rolls out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readFile(tracePath).find("rolls of /stats (3d6) are left out") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << terminal.screen();
        terminal.watch(std::chrono::milliseconds(10));
    }
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("ended: 0")) << terminal.screen();
    const std::string log = readFile(logPath);
    for (const char* expected : {"-- /stats stopped by Ctrl-C after ", "Verdict: ", "{1D4}"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << " in:\n" << log;
    }
}

}  // namespace
