// The door to Linux (and any POSIX system): file descriptors, dlopen, the
// terminal through termios, Ctrl-C and the ending signals through sigaction.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <thread>

#include "host/platform.h"

namespace talorvex::host {

const char* const kModuleFileName = "talorvex.so";
const char* const kNullDevice = "/dev/null";

const TerminalKeys kTerminalKeys = {
    "Ctrl-D",
    "On a terminal, Left/Right/Home/End edit the line, Up/Down bring back earlier\n"
    "lines, Ctrl-L clears the screen, and Ctrl-C drops the line being typed.\n",
};

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

std::string programFolder() {
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return "";
    }
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// --- Files, descriptors and streams ----------------------------------------

int openForWriting(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); }

bool sameFile(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat other {};
    return stat(first.c_str(), &one) == 0 && stat(second.c_str(), &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

int duplicateDescriptor(int descriptor) { return dup(descriptor); }

bool duplicateOnto(int source, int target) { return dup2(source, target) >= 0; }

void closeDescriptor(int descriptor) { close(descriptor); }

bool makePipe(int ends[2]) { return pipe(ends) == 0; }

long readDescriptor(int descriptor, char* into, std::size_t size) { return read(descriptor, into, size); }

bool writeAll(int descriptor, std::string_view text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = write(descriptor, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::FILE* openStream(int descriptor) {
    std::FILE* stream = fdopen(descriptor, "w");
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    }
    return stream;
}

void writeText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

void useBinaryMode(std::FILE*) {}

// --- Loading the module ----------------------------------------------------

ModuleTarget thisProgram() {
    return {ModuleSystem::Linux, sizeof(void*) == 8 ? ModuleMachine::X64 : ModuleMachine::X86};
}

std::optional<FileStart> readFileStart(const std::string& path, std::size_t size) {
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) {
        return std::nullopt;
    }
    FileStart start{std::string(size, '\0'), 0};
    std::size_t got = 0;
    for (ssize_t count; got < size && (count = read(descriptor, start.bytes.data() + got, size - got)) > 0;) {
        got += static_cast<std::size_t>(count);
    }
    struct stat status {};
    if (fstat(descriptor, &status) == 0) {
        start.size = static_cast<std::uint64_t>(status.st_size);
        start.folder = S_ISDIR(status.st_mode);
    } else {
        start.size = got;
    }
    close(descriptor);
    start.bytes.resize(got);
    return start;
}

void* openLibrary(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) { dlclose(library); }

std::string lastLibraryError() {
    const char* reason = dlerror();
    return reason != nullptr ? reason : "unknown reason";
}

// --- The terminal -----------------------------------------------------------

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

bool isTerminalDescriptor(int descriptor) { return isatty(descriptor) != 0; }

std::FILE* openOwnTerminal() { return std::fopen("/dev/tty", "w"); }

bool enableTerminalCodes(std::FILE* stream) { return isTerminal(stream); }

int terminalColumns(std::FILE* stream) {
    winsize size{};
    return ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void reportBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

bool readerGone() { return errno == EPIPE; }

void endForGoneReader() {
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    _exit(128 + SIGPIPE);
}

void waitUntilPipeRead(std::FILE* stream) {
    struct stat status {};
    const int descriptor = fileno(stream);
    if (fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return;  // only a pipe has a reader to wait for
    }
    // A pipe's unread bytes are counted on either end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    int unread = 0;
    while (ioctl(descriptor, FIONREAD, &unread) == 0 && unread > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The reader has taken the bytes; give it a moment to show them.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// --- The line editor's keys and the terminal's window -------------------------

namespace {

std::atomic<bool> g_resized{false};
std::atomic<bool> g_continued{false};

extern "C" void onWindowChange(int signal) { (signal == SIGWINCH ? g_resized : g_continued) = true; }

sigset_t windowResizes() {
    sigset_t resizes;
    sigemptyset(&resizes);
    sigaddset(&resizes, SIGWINCH);
    return resizes;
}

}  // namespace

void watchTheWindow() {
    struct sigaction action {};
    action.sa_handler = onWindowChange;
    sigemptyset(&action.sa_mask);
    // Only a wait for a key ends for them (poll is never restarted); a
    // write to the terminal, say, carries on.
    action.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &action, nullptr);
    sigaction(SIGCONT, &action, nullptr);
}

void holdWindowResizes() {
    const sigset_t resizes = windowResizes();
    pthread_sigmask(SIG_BLOCK, &resizes, nullptr);
    g_resized = false;
    g_continued = false;
}

void releaseWindowResizes() {
    const sigset_t resizes = windowResizes();
    pthread_sigmask(SIG_UNBLOCK, &resizes, nullptr);
}

KeyWait waitForKey(std::FILE* terminal, char& byte) {
    const int descriptor = fileno(terminal);
    // Held from here to the wait itself, which lets both in: one that comes
    // in between still ends the wait.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGWINCH);
    sigaddset(&held, SIGCONT);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    // Stopped from outside between two waits: the line is drawn again now.
    if (g_continued.exchange(false)) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return KeyWait::Continued;
    }
    sigset_t during = before;
    sigdelset(&during, SIGWINCH);
    sigdelset(&during, SIGCONT);
    pollfd ready{descriptor, POLLIN, 0};
    const int polled = ppoll(&ready, 1, nullptr, &during);
    // Held back still: a signal that came as a key did (the key wins), and
    // one a line editor's handler passed on by raising it again. Both come
    // in now.
    pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // A key stays for the next wait.
    if (g_resized.exchange(false)) {
        return KeyWait::Resized;
    }
    if (g_continued.exchange(false)) {
        return KeyWait::Continued;
    }
    // Another signal (the editor's handler has put the terminal back for
    // it), or a wait that failed.
    if (polled < 0) {
        return KeyWait::Ended;
    }
    return read(descriptor, &byte, 1) > 0 ? KeyWait::Key : KeyWait::Ended;
}

// --- The console's own line editing -------------------------------------------

// A terminal here edits nothing by itself beyond its plain line discipline.
bool consoleEditsLines() { return false; }

ConsoleRead readConsoleLine(std::string&) { return ConsoleRead::End; }

// --- Ctrl-C and the signals that end the program ------------------------------

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handlers touch these flags");

constexpr char kCtrlC = '\x03';

std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_working{false};
bool g_keyboard = false;
bool g_onTerminal = false;
// The terminal's mode from before Ctrl-C was made a key; the handler of the
// ending signals puts it back. Written before g_modeChanged is raised.
termios g_savedMode{};
std::atomic<bool> g_modeChanged{false};

// Safe in a signal handler: tcsetattr is async-signal-safe.
void putBackSavedMode() { tcsetattr(STDIN_FILENO, TCSANOW, &g_savedMode); }

// The terminal's mode when the program started, for Ctrl-Z to put back.
termios g_startMode{};
bool g_haveStartMode = false;
constexpr char kCtrlZ = '\x1a';

extern "C" void onInterrupt(int) {
    if (g_working || g_keyboard) {
        g_stopRequested = true;
        return;
    }
    // Nobody at a keyboard and nothing to stop: Ctrl-C ends the program, as
    // it would any other in a pipeline.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

extern "C" void onEndRequest(int signal) {
    if (g_modeChanged) {
        putBackSavedMode();
    }
    if (g_onTerminal) {
        // The shell's prompt starts on a line of its own, not after a
        // half-typed line or a progress line.
        const int terminal = open("/dev/tty", O_WRONLY | O_NOCTTY);
        if (terminal >= 0) {
            [[maybe_unused]] const ssize_t ignored = write(terminal, "\n", 1);
            close(terminal);
        }
    }
    _exit(128 + signal);
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A read of piped or plain terminal input carries on after Ctrl-C.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void catchInterrupts(bool keyboard, bool onTerminal) {
    g_keyboard = keyboard;
    g_haveStartMode = keyboard && tcgetattr(STDIN_FILENO, &g_startMode) == 0;
    g_onTerminal = onTerminal;
    handle(SIGINT, onInterrupt);
    handle(SIGTERM, onEndRequest);
    handle(SIGHUP, onEndRequest);
}

void beginStoppableWork() {
    g_stopRequested = false;
    // Only the terminal's foreground job may change its mode: a job in the
    // background would be stopped for trying (and gets no keys anyway).
    const bool foreground = tcgetpgrp(STDIN_FILENO) == getpgrp();
    if (g_keyboard && foreground && !g_modeChanged && tcgetattr(STDIN_FILENO, &g_savedMode) == 0) {
        termios keys = g_savedMode;
        // Keys arrive one by one, unechoed, and Ctrl-C is a key, not a signal.
        keys.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO);
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        g_modeChanged = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    g_working = true;
}

bool stopRequested() {
    if (g_stopRequested || !g_modeChanged) {
        return g_stopRequested;
    }
    pollfd keys{STDIN_FILENO, POLLIN, 0};
    while (poll(&keys, 1, 0) > 0 && (keys.revents & POLLIN) != 0) {
        char typed[64];
        const ssize_t count = read(STDIN_FILENO, typed, sizeof typed);
        if (count <= 0) {
            break;
        }
        for (const char key : std::string_view(typed, static_cast<std::size_t>(count))) {
            if (key == kCtrlC) {
                g_stopRequested = true;
            } else if (key == kCtrlZ) {
                stopForCtrlZ();
            }
        }
    }
    return g_stopRequested;
}

void endStoppableWork() {
    g_working = false;
    if (g_modeChanged) {
        putBackSavedMode();
        g_modeChanged = false;
    }
}

// --- Ctrl-Z -----------------------------------------------------------------

void stopForCtrlZ() {
    termios before{};
    const bool haveBefore = tcgetattr(STDIN_FILENO, &before) == 0;
    if (g_haveStartMode) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &g_startMode);
    }
    // The whole job stops, as the terminal's own Ctrl-Z would stop it
    // (`talorvex-chat | tee log` stops its tee too). The line editor may
    // catch the signal while it reads; the system's own action is wanted.
    struct sigaction stop {};
    struct sigaction caught {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &caught);
    kill(0, SIGTSTP);
    sigaction(SIGTSTP, &caught, nullptr);
    // Whoever pressed Ctrl-Z draws the line again after fg.
    g_continued = false;
    // Back in the foreground (`fg`); only the foreground may set the mode.
    if (haveBefore && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &before);
    }
}

void keepSignalsFromThisThread() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace talorvex::host
