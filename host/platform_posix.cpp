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
#include <string>
#include <thread>

#include "host/platform.h"
#include "host/posix_calls.h"
#include "host/read_in_pieces.h"
#include "host/write_in_pieces.h"

namespace talorvex::host {

namespace {

PosixCalls g_calls = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .dup = ::dup,
    .dup2 = ::dup2,
    .pipe = ::pipe,
    .stat = [](const char* path, struct stat* status) { return ::stat(path, status); },
    .fstat = ::fstat,
    .readlink = ::readlink,
    .fdopen = ::fdopen,
    .fopen = ::fopen,
    .dlopen = ::dlopen,
    .dlsym = ::dlsym,
    .dlclose = ::dlclose,
    .dlerror = ::dlerror,
    .isatty = ::isatty,
    .windowSize = [](int descriptor, winsize* size) { return ::ioctl(descriptor, TIOCGWINSZ, size); },
    .unreadBytes = [](int descriptor, int* count) { return ::ioctl(descriptor, FIONREAD, count); },
    .tcgetattr = ::tcgetattr,
    .tcsetattr = ::tcsetattr,
    .tcgetpgrp = ::tcgetpgrp,
    .getpgrp = ::getpgrp,
    .poll = ::poll,
    .ppoll = ::ppoll,
    .sigaction = [](int signal, const struct sigaction* action,
                    struct sigaction* before) { return ::sigaction(signal, action, before); },
    .kill = ::kill,
    .raise = ::raise,
    .pthread_sigmask = ::pthread_sigmask,
    .now = [] { return std::chrono::steady_clock::now(); },
    .sleep = [](std::chrono::milliseconds length) { std::this_thread::sleep_for(length); },
};

// What the door calls the system through.
const PosixCalls& call() { return g_calls; }

// A call the system broke off for a signal is made again: a handler set
// with SA_RESTART restarts most calls, not all (a terminal's mode set, a
// read of some devices), and the line editor's handlers may lack the flag.
// Never for close, which has let the descriptor go either way.
template <class Call>
auto uninterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

// A signal's handler, or SIG_IGN or SIG_DFL.
void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A read of piped or plain terminal input carries on after Ctrl-C.
    action.sa_flags = SA_RESTART;
    call().sigaction(signal, &action, nullptr);
}

}  // namespace

PosixCalls& posixCalls() { return g_calls; }

std::chrono::steady_clock::time_point monotonicNow() { return call().now(); }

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
    const ssize_t length = call().readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
        return "";
    }
    path.resize(static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

// --- Files, descriptors and streams ----------------------------------------

int openForWriting(const std::string& path) {
    return uninterrupted([&] { return call().open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); });
}

bool sameFile(const std::string& first, const std::string& second) {
    struct stat one {};
    struct stat other {};
    return call().stat(first.c_str(), &one) == 0 && call().stat(second.c_str(), &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool namesFileOf(const std::string& path, int descriptor) {
    struct stat named {};
    struct stat open {};
    return call().stat(path.c_str(), &named) == 0 && call().fstat(descriptor, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

int duplicateDescriptor(int descriptor) { return call().dup(descriptor); }

bool duplicateOnto(int source, int target) {
    return uninterrupted([&] { return call().dup2(source, target); }) >= 0;
}

void closeDescriptor(int descriptor) { call().close(descriptor); }

bool makePipe(int ends[2]) { return call().pipe(ends) == 0; }

long readDescriptor(int descriptor, char* into, std::size_t size) {
    return uninterrupted([&] { return call().read(descriptor, into, size); });
}

bool writeAll(int descriptor, std::string_view text) {
    return writeInPieces(text, [descriptor](std::string_view rest) {
        return uninterrupted([&] { return call().write(descriptor, rest.data(), rest.size()); });
    });
}

std::FILE* openStream(int descriptor) {
    std::FILE* stream = call().fdopen(descriptor, "w");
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
    const int descriptor = uninterrupted([&] { return call().open(path.c_str(), O_RDONLY, 0); });
    if (descriptor < 0) {
        return std::nullopt;
    }
    // A file that cannot be read or measured whole tells nothing for sure:
    // the loader then has the last word, and says why.
    struct stat status {};
    std::optional<FileStart> start;
    if (call().fstat(descriptor, &status) == 0) {
        start = FileStart{"", static_cast<std::uint64_t>(status.st_size), S_ISDIR(status.st_mode)};
        const auto readSome = [&](char* into, std::size_t wanted) {
            return uninterrupted([&] { return call().read(descriptor, into, wanted); });
        };
        if (!start->folder && !readInPieces(start->bytes, size, readSome)) {
            start.reset();
        }
    }
    call().close(descriptor);
    return start;
}

void* openLibrary(const std::string& path) { return call().dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* findSymbol(void* library, const char* name) { return call().dlsym(library, name); }

void closeLibrary(void* library) { call().dlclose(library); }

std::string lastLibraryError() {
    const char* reason = call().dlerror();
    return reason != nullptr ? reason : "unknown reason";
}

// --- The terminal -----------------------------------------------------------

bool isTerminal(std::FILE* stream) { return call().isatty(fileno(stream)) != 0; }

bool isTerminalDescriptor(int descriptor) { return call().isatty(descriptor) != 0; }

std::FILE* openOwnTerminal() { return call().fopen("/dev/tty", "w"); }

bool enableTerminalCodes(std::FILE* stream) { return isTerminal(stream); }

int terminalColumns(std::FILE* stream) {
    winsize size{};
    return call().windowSize(fileno(stream), &size) == 0 ? size.ws_col : 0;
}

void reportBrokenPipes() { handle(SIGPIPE, SIG_IGN); }

bool readerGone(std::FILE*) { return errno == EPIPE; }

void endForGoneReader() {
    handle(SIGPIPE, SIG_DFL);
    call().raise(SIGPIPE);
    _exit(128 + SIGPIPE);
}

void waitUntilPipeRead(std::FILE* stream) {
    struct stat status {};
    const int descriptor = fileno(stream);
    if (call().fstat(descriptor, &status) != 0 || !S_ISFIFO(status.st_mode)) {
        return;  // only a pipe has a reader to wait for
    }
    // A pipe's unread bytes are counted on either end.
    const auto deadline = call().now() + std::chrono::milliseconds(300);
    int unread = 0;
    while (call().unreadBytes(descriptor, &unread) == 0 && unread > 0 && call().now() < deadline) {
        call().sleep(std::chrono::milliseconds(2));
    }
    // The reader has taken the bytes; give it a moment to show them.
    call().sleep(std::chrono::milliseconds(10));
}

// --- The line editor's keys and the terminal's window -------------------------

namespace {

std::atomic<bool> g_resized{false};
std::atomic<bool> g_continued{false};
// An interrupt from outside while a line is edited. The editor's handler
// passes it on to ours; it ends the wait for the next key even where it came
// between two waits, when there was no wait for it to end.
std::atomic<bool> g_interrupted{false};

extern "C" void onWindowChange(int signal) { (signal == SIGWINCH ? g_resized : g_continued) = true; }

sigset_t windowResizes() {
    sigset_t resizes;
    sigemptyset(&resizes);
    sigaddset(&resizes, SIGWINCH);
    return resizes;
}

// Keys typed while the work read the keyboard, other than the Ctrl-C and
// Ctrl-Z it acts on: the line editor's next waits take them first, as a
// terminal keeps what is typed ahead of a busy program. Ctrl-C drops what
// came before it, as the terminal's own Ctrl-C does. At most what a
// terminal's line holds.
std::string g_typedAhead;
constexpr std::size_t kTypedAheadMost = 4095;

}  // namespace

void watchTheWindow() {
    struct sigaction action {};
    action.sa_handler = onWindowChange;
    sigemptyset(&action.sa_mask);
    // Only a wait for a key ends for them (poll is never restarted); a
    // write to the terminal, say, carries on.
    action.sa_flags = SA_RESTART;
    call().sigaction(SIGWINCH, &action, nullptr);
    call().sigaction(SIGCONT, &action, nullptr);
}

void holdWindowResizes() {
    const sigset_t resizes = windowResizes();
    call().pthread_sigmask(SIG_BLOCK, &resizes, nullptr);
    g_resized = false;
    g_continued = false;
    g_interrupted = false;
}

void releaseWindowResizes() {
    const sigset_t resizes = windowResizes();
    call().pthread_sigmask(SIG_UNBLOCK, &resizes, nullptr);
}

KeyWait waitForKey(std::FILE* terminal, char& byte) {
    const int descriptor = fileno(terminal);
    // Held from here to the wait itself, which lets both in: one that comes
    // in between still ends the wait.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGWINCH);
    sigaddset(&held, SIGCONT);
    sigaddset(&held, SIGINT);
    sigset_t before;
    call().pthread_sigmask(SIG_BLOCK, &held, &before);
    // Interrupted from outside between two waits: the line ends now.
    if (g_interrupted) {
        call().pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return KeyWait::Ended;
    }
    // Stopped from outside between two waits: the line is drawn again now.
    if (g_continued.exchange(false)) {
        call().pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return KeyWait::Continued;
    }
    if (!g_typedAhead.empty()) {
        call().pthread_sigmask(SIG_SETMASK, &before, nullptr);
        byte = g_typedAhead.front();
        g_typedAhead.erase(0, 1);
        return KeyWait::Key;
    }
    sigset_t during = before;
    sigdelset(&during, SIGWINCH);
    sigdelset(&during, SIGCONT);
    pollfd ready{descriptor, POLLIN, 0};
    const int polled = call().ppoll(&ready, 1, nullptr, &during);
    // Held back still: a signal that came as a key did (the key wins), and
    // one a line editor's handler passed on by raising it again. Both come
    // in now.
    call().pthread_sigmask(SIG_UNBLOCK, &held, nullptr);
    call().pthread_sigmask(SIG_SETMASK, &before, nullptr);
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
    return uninterrupted([&] { return call().read(descriptor, &byte, 1); }) > 0 ? KeyWait::Key : KeyWait::Ended;
}

// --- The console's own line editing -------------------------------------------

// A terminal here edits nothing by itself beyond its plain line discipline.
bool consoleEditsLines() { return false; }

ConsoleRead readConsoleLine(std::string&, std::string&) { return ConsoleRead::End; }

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
void putBackSavedMode() {
    uninterrupted([] { return call().tcsetattr(STDIN_FILENO, TCSANOW, &g_savedMode); });
}

// The terminal's mode when the program started, for Ctrl-Z to put back.
termios g_startMode{};
bool g_haveStartMode = false;
constexpr char kCtrlZ = '\x1a';

extern "C" void onInterrupt(int) {
    g_interrupted = true;
    if (g_working || g_keyboard) {
        g_stopRequested = true;
        return;
    }
    // Nobody at a keyboard and nothing to stop: Ctrl-C ends the program, as
    // it would any other in a pipeline.
    handle(SIGINT, SIG_DFL);
    call().raise(SIGINT);
}

extern "C" void onEndRequest(int signal) {
    if (g_modeChanged) {
        putBackSavedMode();
    }
    if (g_onTerminal) {
        // The shell's prompt starts on a line of its own, not after a
        // half-typed line or a progress line.
        const int terminal = call().open("/dev/tty", O_WRONLY | O_NOCTTY, 0);
        if (terminal >= 0) {
            [[maybe_unused]] const ssize_t ignored = call().write(terminal, "\n", 1);
            call().close(terminal);
        }
    }
    _exit(128 + signal);
}

}  // namespace

void catchInterrupts(bool keyboard, bool onTerminal) {
    g_keyboard = keyboard;
    g_haveStartMode = keyboard && call().tcgetattr(STDIN_FILENO, &g_startMode) == 0;
    g_onTerminal = onTerminal;
    handle(SIGINT, onInterrupt);
    handle(SIGTERM, onEndRequest);
    handle(SIGHUP, onEndRequest);
}

void beginStoppableWork() {
    g_stopRequested = false;
    // Only the terminal's foreground job may change its mode: a job in the
    // background would be stopped for trying (and gets no keys anyway).
    const bool foreground = call().tcgetpgrp(STDIN_FILENO) == call().getpgrp();
    if (g_keyboard && foreground && !g_modeChanged && call().tcgetattr(STDIN_FILENO, &g_savedMode) == 0) {
        termios keys = g_savedMode;
        // Keys arrive one by one, unechoed, and Ctrl-C is a key, not a signal.
        keys.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | ECHO);
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        g_modeChanged = uninterrupted([&] { return call().tcsetattr(STDIN_FILENO, TCSANOW, &keys); }) == 0;
    }
    g_working = true;
}

bool stopRequested() {
    if (g_stopRequested || !g_modeChanged) {
        return g_stopRequested;
    }
    pollfd keys{STDIN_FILENO, POLLIN, 0};
    while (call().poll(&keys, 1, 0) > 0 && (keys.revents & POLLIN) != 0) {
        char typed[64];
        const ssize_t count = uninterrupted([&] { return call().read(STDIN_FILENO, typed, sizeof typed); });
        if (count <= 0) {
            break;
        }
        for (const char key : std::string_view(typed, static_cast<std::size_t>(count))) {
            if (key == kCtrlC) {
                g_stopRequested = true;
                g_typedAhead.clear();
            } else if (key == kCtrlZ) {
                stopForCtrlZ();
            } else if (g_typedAhead.size() < kTypedAheadMost) {
                g_typedAhead += key;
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
    const bool haveBefore = call().tcgetattr(STDIN_FILENO, &before) == 0;
    if (g_haveStartMode) {
        uninterrupted([] { return call().tcsetattr(STDIN_FILENO, TCSADRAIN, &g_startMode); });
    }
    // The whole job stops, as the terminal's own Ctrl-Z would stop it
    // (`talorvex-chat | tee log` stops its tee too). The line editor may
    // catch the signal while it reads; the system's own action is wanted.
    struct sigaction stop {};
    struct sigaction caught {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    call().sigaction(SIGTSTP, &stop, &caught);
    call().kill(0, SIGTSTP);
    call().sigaction(SIGTSTP, &caught, nullptr);
    // Whoever pressed Ctrl-Z draws the line again after fg.
    g_continued = false;
    // Back in the foreground (`fg`); only the foreground may set the mode.
    if (haveBefore && call().tcgetpgrp(STDIN_FILENO) == call().getpgrp()) {
        uninterrupted([&] { return call().tcsetattr(STDIN_FILENO, TCSADRAIN, &before); });
    }
}

void keepSignalsFromThisThread() {
    sigset_t all;
    sigfillset(&all);
    call().pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace talorvex::host
