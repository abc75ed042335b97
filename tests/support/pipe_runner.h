// The terminal host run by this system's shell (sh, or cmd.exe on Windows)
// through pipes, as a script runs it: its input from a file, its output and
// error read back with its exit status. Shared by the tests of the terminal
// host that a script drives.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/support/own_temp_file.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace talorvex::testing {

inline std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += text;
    }
    return all;
}

struct ChatRun {
    int status;
    std::string output;  // standard output and standard error
};

#if defined(_WIN32)
inline const std::string kNoSuchModule = "Module not found.\n";
inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }
// cmd.exe takes the first and last quote of a command away; these are they.
inline std::string asShellCommand(const std::string& command) { return "\"" + command + "\""; }
inline std::FILE* openPipe(const std::string& command) { return _popen(command.c_str(), "rb"); }
inline int exitStatus(std::FILE* pipe) { return _pclose(pipe); }
inline const std::string kChangeFolder = "cd /d ";
inline const std::string kColumns40 = "set COLUMNS=40&& ";
#else
inline const std::string kNoSuchModule = "cannot open shared object file: No such file or directory\n";
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }
inline std::string asShellCommand(const std::string& command) { return command; }
inline std::FILE* openPipe(const std::string& command) { return popen(command.c_str(), "r"); }
inline int exitStatus(std::FILE* pipe) {
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
inline const std::string kChangeFolder = "cd ";
inline const std::string kColumns40 = "COLUMNS=40 ";
#endif

// A shell command run to its end: its standard output and exit status.
// Process creation can fail for a moment on a busy machine or a fresh wine
// prefix; a shell that could not be started has run nothing of the command,
// so it is started again, a few times. A shell that never starts, or whose
// end cannot be read, leaves the status -1 with the reason as the output, so
// that a failure says which it was.
inline ChatRun runCommand(const std::string& command) {
    std::FILE* pipe = nullptr;
    for (int attempt = 0; attempt < 3 && pipe == nullptr; ++attempt) {
        if (attempt > 0) {
            std::fprintf(stderr, "-- the shell could not be started (%s); starting it again\n", std::strerror(errno));
        }
        pipe = openPipe(asShellCommand(command));
    }
    if (pipe == nullptr) {
        return {-1, "the shell could not be started: " + std::string(std::strerror(errno)) + "\n"};
    }
    ChatRun run{-1, ""};
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
        run.output.append(chunk, n);
    }
    errno = 0;
    run.status = exitStatus(pipe);
    if (run.status == -1 && errno != 0) {
        run.output += "\n-- the shell's end could not be read: " + std::string(std::strerror(errno)) + "\n";
    }
    return run;
}

// The terminal host run by the shell with this input; outputs says where
// its standard output and error go (both are read back by default), and
// before is a shell command to run first, such as a cd.
inline ChatRun runChat(const std::string& arguments, const std::string& input, const std::string& outputs = "2>&1",
                       const std::string& before = "") {
    static int runs = 0;
    const std::string inputPath = ownTempFile("input" + std::to_string(++runs) + ".txt");
    std::ofstream(inputPath, std::ios::binary) << input;
    const ChatRun run = runCommand(before + std::string(TALORVEX_EMULATOR) + " " + quoted(TALORVEX_CHAT_PATH) + " " +
                                   arguments + " < " + quoted(inputPath) + " " + outputs);
    std::remove(inputPath.c_str());
    return run;
}

}  // namespace talorvex::testing
