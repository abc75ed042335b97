// The terminal host on a pseudo-terminal, typed at key by key as a person
// would, the screen read back as the terminal shows it; alone, or in a
// shell pipeline run on that terminal. Shared by the tests that type at the
// host (the line editor's, and the plain reader of a build without it).
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/shell_wait.h"

namespace talorvex::testing {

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

    // Reads the screen until text appears after what earlier waits found;
    // false once it has not for patience, the guard against a hang.
    bool waitFor(std::string_view text, std::chrono::seconds patience = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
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

inline constexpr std::string_view kPrompt = "[channel] you> ";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kUp = "\x1b[A";

// A shell loop that waits until the file at path holds text (the host has
// started when its log holds the greeting).
inline std::string untilFileHolds(const std::string& path, const std::string& text) {
    return untilShellTrue("grep -q '" + text + "' '" + path + "' 2>/dev/null");
}

// A shell loop that waits until the process whose id the shell variable
// holds has taken the signals sent to it and waits again: none pending, and
// asleep.
inline std::string untilSignalsTaken(const std::string& pidVariable) {
    const std::string status = "/proc/$" + pidVariable + "/status";
    return untilShellTrue("! grep -Eq '^(SigPnd|ShdPnd):.*[1-9a-f]' " + status +
                          " 2>/dev/null && grep -q '^State:.*S' " + status + " 2>/dev/null");
}

// "(1d8)", Left, BackSpace, "6": the module gets what the line shows.
inline void typeAnEditedLine(Terminal& terminal) {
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
inline void startALongStatsRun(Terminal& terminal) {
    terminal.type("/stats (3d6) 10000000\r");
    ASSERT_TRUE(terminal.waitForStoppableWork()) << terminal.screen();
}
inline void stopTheStatsRunByCtrlC(Terminal& terminal) {
    terminal.type("\x03");
    ASSERT_TRUE(terminal.waitFor("/stats stopped by Ctrl-C after ")) << terminal.screen();
    ASSERT_TRUE(terminal.readyAt(kPrompt)) << terminal.screen();
}

}  // namespace talorvex::testing
