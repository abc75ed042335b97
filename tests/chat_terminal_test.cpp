// The terminal host on a pseudo-terminal, typed at key by key as a person
// would: line editing, history and Ctrl-C reach the module as what the
// person saw on the line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <string_view>

namespace {

class Terminal {
public:
    Terminal() {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = 120;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            execl(TALORVEX_CHAT_PATH, TALORVEX_CHAT_PATH, "--raw", "--module", TALORVEX_MODULE_PATH, nullptr);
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

    // The exit status once the program has ended, or -1.
    int waitForExit() {
        while (readSome(20000)) {
        }
        int status = 0;
        exited_ = waitpid(pid_, &status, 0) == pid_;
        return exited_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& screen() const { return screen_; }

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

constexpr std::string_view kPrompt = "[channel] you> ";
constexpr std::string_view kLeft = "\x1b[D";
constexpr std::string_view kUp = "\x1b[A";

TEST(ChatTerminalTest, EditedLinesHistoryAndCtrlC) {
    Terminal terminal;
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();

    // "(1d8)", Left, BackSpace, "6": the module gets what the line shows.
    terminal.type("(1d8)");
    terminal.type(kLeft);
    terminal.type("\x7f" "6\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();

    // Up brings the line back from the history.
    terminal.type(kUp);
    terminal.type("\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D6}[/B] = [")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();

    // Ctrl-C drops a half-typed line; the session goes on.
    terminal.type("(2d");
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("^C")) << terminal.screen();
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type("(1d4)\r");
    ASSERT_TRUE(terminal.waitFor("(via Talorvex): [B]{1D4}[/B] = [")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("{2D"), std::string::npos) << terminal.screen();

    // Ctrl-D leaves, with the cursor on a line of its own.
    ASSERT_TRUE(terminal.waitFor(kPrompt)) << terminal.screen();
    ASSERT_TRUE(terminal.waitForEditor()) << terminal.screen();
    terminal.type("\x04");
    EXPECT_EQ(terminal.waitForExit(), 0) << terminal.screen();
    EXPECT_TRUE(terminal.screen().ends_with("\n")) << terminal.screen();
}

}  // namespace
