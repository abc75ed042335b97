// The window made narrower, wider or shorter while the editor waits or a
// line is typed: the line wraps at the new width, and is drawn again whole
// above the reply, on a terminal that wraps its rows anew and on one that
// cuts them short.
// Typed at on a pseudo-terminal, key by key as a person would
// (tests/support/pty_terminal.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/pty_terminal.h"

namespace {

using talorvex::testing::kPrompt;
using talorvex::testing::Terminal;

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

// A window made narrower while the editor waits: a long line then wraps at
// the new width instead of running past the edge. Once the whole line is on
// the screen, the bytes sent show whether the editor broke it into rows of
// its own or left that to the terminal.
TEST(ChatTerminalTest, TheEditorFollowsTheWindowsWidth) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    ScreenModel screen(120, false);
    screen.catchUp(terminal.screen());
    terminal.resize(40);
    screen.resize(40);
    // The editor has the new width once it draws the prompt again.
    ASSERT_TRUE(terminal.waitFor("\x1b[J")) << terminal.screen();
    const std::string line(60, 'a');
    terminal.type(line);
    ASSERT_TRUE(waitForScreen(terminal, screen, [&] {
        return screen.text().ends_with(rowsOf(std::string(kPrompt) + line, 40));
    })) << screen.text();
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
          Case{"a full row made narrower twice", 100, 100, 70, 40, 50, false, false},
          Case{"three rows made narrower", 250, 100, 90, 40, 0, false, false}}) {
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

// Control characters typed into the line (Ctrl-V, then the key) are shown
// as ^A and the like, and count for no columns of their own when the line
// is drawn again: a line of more of them than the prompt has columns is
// drawn again after a change of the window's size, and Enter ends it.
TEST(ChatTerminalTest, ControlCharactersInTheLineSurviveAChangeOfWidth) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    std::string keys;
    std::string shown;
    for (int i = 0; i < 20; ++i) {
        keys += "\x16\x01";
        shown += "^A";
    }
    terminal.type(keys);
    ASSERT_TRUE(terminal.waitFor(shown)) << terminal.screen();
    terminal.resize(60);
    ASSERT_TRUE(terminal.waitFor("\x1b[J")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor(shown)) << terminal.screen();
    terminal.type("\r");
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
}

// Marks that take no column of their own (a combining accent on the letter
// before them) add no rows to the line: made narrower, the line is drawn
// again from its own row, and the cursor never goes up into the row above.
TEST(ChatTerminalTest, MarksOfNoWidthAddNoRowsWhenTheWidthChanges) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
    std::string line = "a";
    for (int i = 0; i < 150; ++i) {
        line += "\xcc\x81";  // U+0301 COMBINING ACUTE ACCENT
    }
    terminal.type(line + "b");
    ASSERT_TRUE(
        terminal.waitFor("\xcc\x81"
                         "b"))
        << terminal.screen();
    const std::size_t typed = terminal.screen().size();
    terminal.resize(100);
    ASSERT_TRUE(terminal.waitFor("\x1b[J")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("\x1b[A", typed), std::string::npos) << terminal.screen().substr(typed);
    terminal.type("\r\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
}

}  // namespace
