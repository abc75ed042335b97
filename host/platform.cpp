/*
 * Gives the host's system-specific calls one set of signatures, with a Windows branch and a POSIX
 * branch. They cover the program's folder and module file name, whether a stream is a terminal,
 * turning on its escape codes, and its width. They also cover binary output, the Ctrl-C handler,
 * opening an output file, broken pipes, and waiting for a pipe's reader before the program exits.
 */
#include "host/platform.h"

#include <fcntl.h>

#include <chrono>
#include <csignal>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#endif

namespace talorvex::host {

#if defined(_WIN32)

const char* const kModuleFileName = "talorvex.dll";
const char* const kNullDevice = "NUL";

std::string programFolder() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means the path was cut short, so no folder is returned
    // rather than a wrong one.
    if (length == 0 || length >= sizeof path) {
        return "";
    }
    const std::string self(path, length);
    // Keeps the trailing separator. With no separator, npos plus 1 wraps to 0 and the result is
    // empty.
    return self.substr(0, self.find_last_of("\\/") + 1);
}

namespace {

HANDLE consoleOf(std::FILE* stream) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))); }

}  // namespace

bool isTerminal(std::FILE* stream) {
    DWORD mode = 0;
    // Only a console handle has a console mode, so a stream redirected to a file or pipe gives
    // false.
    return GetConsoleMode(consoleOf(stream), &mode) != 0;
}

bool enableTerminalCodes(std::FILE* stream) {
    DWORD mode = 0;
    const HANDLE console = consoleOf(stream);
    // Adds escape-code handling to the mode already in place. This is false when the stream is no
    // console or the console rejects the flag.
    return GetConsoleMode(console, &mode) != 0 &&
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int terminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(consoleOf(stream), &info) == 0) {
        return 0;
    }
    // This is the width of the visible window, not of the screen buffer. For example, Left 0 and
    // Right 119 give 120.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void useBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

void catchInterrupts(void (*handler)(int)) { std::signal(SIGINT, handler); }

bool isTerminalDescriptor(int descriptor) { return _isatty(descriptor) != 0; }

int openForWriting(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Windows reports a write to a closed pipe as a failed write already.
void reportBrokenPipes() {}

void waitUntilPipeRead(std::FILE*) {}

#else

const char* const kModuleFileName = "talorvex.so";
const char* const kNullDevice = "/dev/null";

std::string programFolder() {
    char self[PATH_MAX];
    // readlink adds no terminating null, so the path is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return "";
    }
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool enableTerminalCodes(std::FILE* stream) { return isTerminal(stream); }

int terminalColumns(std::FILE* stream) {
    winsize size{};
    // 0 when the stream is not a terminal or its size cannot be read.
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void useBinaryMode(std::FILE*) {}

void catchInterrupts(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A read of piped or plain terminal input carries on after Ctrl-C.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool isTerminalDescriptor(int descriptor) { return isatty(descriptor) != 0; }

int openForWriting(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); }

void reportBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void waitUntilPipeRead(std::FILE* stream) {
    struct stat status {};
    const int descriptor = fileno(stream);
    // Only a pipe is waited on. Files and terminals return at once.
    if (fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return;
    }
    // A pipe's unread bytes are counted on either end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int unread = 0;
    // Polls every 2 ms until the reader has emptied the pipe, the count cannot be read, or 300 ms
    // have passed. This bounds the whole wait at about 310 ms.
    while (ioctl(descriptor, FIONREAD, &unread) == 0 && unread > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The reader has taken the bytes; give it a moment to show them.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

#endif

}  // namespace talorvex::host
