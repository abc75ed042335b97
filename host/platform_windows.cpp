// The door to Windows. Text crosses it as UTF-8 and is converted here: every
// call that takes or gives text is the wide (UTF-16) one, and a console gets
// characters (WriteConsoleW, ReadConsoleW), never bytes in its code page.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <vector>

#include "host/console_handler.h"
#include "host/console_interrupts.h"
#include "host/console_style.h"
#include "host/injected_enter.h"
#include "host/platform.h"
#include "host/read_in_pieces.h"
#include "host/wide_text.h"
#include "host/windows_calls.h"
#include "host/write_in_pieces.h"

namespace talorvex::host {

const char* const kModuleFileName = "talorvex.dll";
const char* const kNullDevice = "NUL";

const TerminalKeys kTerminalKeys = {
    "Ctrl-Z Enter",
    "In a console, the console's own keys edit the line (Left/Right/Home/End,\n"
    "Up/Down or F7 for earlier lines), and Ctrl-C drops the line being typed.\n",
};

namespace {

WindowsCalls g_calls = {
    .wgetmainargs =
        [](int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards, TalorvexStartupInfo* startup) {
            return __wgetmainargs(argc, argv, environment, expandWildcards, startup);
        },
    .GetModuleFileNameW = [](HMODULE module, wchar_t* into,
                             DWORD size) { return ::GetModuleFileNameW(module, into, size); },
    .wopen = [](const wchar_t* path, int flags, int mode) { return ::_wopen(path, flags, mode); },
    .close = [](int descriptor) { return ::_close(descriptor); },
    .read = [](int descriptor, void* into, unsigned size) { return ::_read(descriptor, into, size); },
    .write = [](int descriptor, const void* from, unsigned size) { return ::_write(descriptor, from, size); },
    .dup = [](int descriptor) { return ::_dup(descriptor); },
    .dup2 = [](int source, int target) { return ::_dup2(source, target); },
    .pipe = [](int ends[2], unsigned size, int mode) { return ::_pipe(ends, size, mode); },
    .get_osfhandle = [](int descriptor) { return ::_get_osfhandle(descriptor); },
    .filelengthi64 = [](int descriptor) { return static_cast<long long>(::_filelengthi64(descriptor)); },
    .fdopen = [](int descriptor, const char* mode) { return ::_fdopen(descriptor, mode); },
    .setmode = [](int descriptor, int mode) { return ::_setmode(descriptor, mode); },
    .fwrite = [](const void* from, std::size_t size, std::size_t count,
                 std::FILE* stream) { return std::fwrite(from, size, count, stream); },
    .fflush = [](std::FILE* stream) { return std::fflush(stream); },
    .doserrno = [] { return static_cast<unsigned long>(_doserrno); },
    .CreateFileW =
        [](const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD disposition,
           DWORD flags, HANDLE templateFile) {
            return ::CreateFileW(path, access, share, security, disposition, flags, templateFile);
        },
    .GetFileInformationByHandle =
        [](HANDLE file, BY_HANDLE_FILE_INFORMATION* info) { return ::GetFileInformationByHandle(file, info); },
    .CloseHandle = [](HANDLE handle) { return ::CloseHandle(handle); },
    .GetFileAttributesW = [](const wchar_t* path) { return ::GetFileAttributesW(path); },
    .GetFullPathNameW = [](const wchar_t* path, DWORD size, wchar_t* into,
                           wchar_t** name) { return ::GetFullPathNameW(path, size, into, name); },
    .SetErrorMode = [](UINT mode) { return ::SetErrorMode(mode); },
    .LoadLibraryExW = [](const wchar_t* path, HANDLE reserved,
                         DWORD flags) { return ::LoadLibraryExW(path, reserved, flags); },
    .GetProcAddress = [](HMODULE module, const char* name) { return ::GetProcAddress(module, name); },
    .FreeLibrary = [](HMODULE module) { return ::FreeLibrary(module); },
    .GetLastError = [] { return ::GetLastError(); },
    .SetLastError = [](DWORD error) { ::SetLastError(error); },
    .FormatMessageW =
        [](DWORD flags, const void* source, DWORD message, DWORD language, wchar_t* into, DWORD size,
           va_list* arguments) { return ::FormatMessageW(flags, source, message, language, into, size, arguments); },
    .LocalFree = [](HLOCAL memory) { return ::LocalFree(memory); },
    .GetStdHandle = [](DWORD which) { return ::GetStdHandle(which); },
    .GetConsoleMode = [](HANDLE console, DWORD* mode) { return ::GetConsoleMode(console, mode); },
    .SetConsoleMode = [](HANDLE console, DWORD mode) { return ::SetConsoleMode(console, mode); },
    .WriteConsoleW = [](HANDLE console, const void* text, DWORD length, DWORD* written,
                        void* reserved) { return ::WriteConsoleW(console, text, length, written, reserved); },
    .ReadConsoleW =
        [](HANDLE console, void* into, DWORD length, DWORD* read, CONSOLE_READCONSOLE_CONTROL* control) {
            return ::ReadConsoleW(console, into, length, read, control);
        },
    .GetConsoleScreenBufferInfo =
        [](HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info) { return ::GetConsoleScreenBufferInfo(console, info); },
    .SetConsoleTextAttribute = [](HANDLE console,
                                  WORD attributes) { return ::SetConsoleTextAttribute(console, attributes); },
    .SetConsoleCtrlHandler = [](PHANDLER_ROUTINE handler, BOOL add) { return ::SetConsoleCtrlHandler(handler, add); },
    .GetNumberOfConsoleInputEvents = [](HANDLE console,
                                        DWORD* count) { return ::GetNumberOfConsoleInputEvents(console, count); },
    .PeekConsoleInputW = [](HANDLE console, INPUT_RECORD* into, DWORD length,
                            DWORD* read) { return ::PeekConsoleInputW(console, into, length, read); },
    .ReadConsoleInputW = [](HANDLE console, INPUT_RECORD* into, DWORD length,
                            DWORD* read) { return ::ReadConsoleInputW(console, into, length, read); },
    .WriteConsoleInputW = [](HANDLE console, const INPUT_RECORD* keys, DWORD length,
                             DWORD* written) { return ::WriteConsoleInputW(console, keys, length, written); },
    .now = [] { return std::chrono::steady_clock::now(); },
};

// What the door calls the system through.
const WindowsCalls& call() { return g_calls; }

}  // namespace

WindowsCalls& windowsCalls() { return g_calls; }

std::chrono::steady_clock::time_point monotonicNow() { return call().now(); }

namespace {

// wchar_t is UTF-16 on Windows; the conversions work on char16_t.
std::u16string_view asUtf16(const wchar_t* text, std::size_t length) {
    return {reinterpret_cast<const char16_t*>(text), length};
}

std::wstring wide(std::string_view text) {
    const std::u16string converted = utf16FromUtf8(text);
    return std::wstring(converted.begin(), converted.end());
}

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(call().get_osfhandle(descriptor)); }

// A console opened for writing only (`--trace CON`) has no mode to ask for:
// it answers a write of nothing instead, which nothing else does.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;  // asked only whether the handle has one
    DWORD nothing = 0;
    return call().GetConsoleMode(handle, &mode) != 0 || call().WriteConsoleW(handle, L"", 0, &nothing, nullptr) != 0;
}

// The console takes characters; long text goes in pieces it accepts at once.
bool writeConsole(HANDLE console, std::string_view text) {
    const std::u16string characters = utf16FromUtf8(text);
    return writeInPieces(std::u16string_view(characters), [console](std::u16string_view rest) {
        constexpr std::size_t kPiece = 8192;
        std::size_t length = std::min(kPiece, rest.size());
        // A pair of surrogates stays in one piece.
        if (length < rest.size() && rest[length - 1] >= 0xD800 && rest[length - 1] <= 0xDBFF) {
            --length;
        }
        DWORD wrote = 0;
        return call().WriteConsoleW(console, rest.data(), static_cast<DWORD>(length), &wrote, nullptr) != 0 ? wrote : 0;
    });
}

// The style of the chat's console, begun with the attributes the console
// has when the host's first code reaches it. Only the main thread writes
// text with codes.
ConsoleStyle& consoleStyle(HANDLE console) {
    static ConsoleStyle style = [console] {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        constexpr WORD kUsual = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;  // grey on black
        return ConsoleStyle(call().GetConsoleScreenBufferInfo(console, &info) != 0 ? info.wAttributes : kUsual);
    }();
    return style;
}

// Text for the console with the host's codes for bold and colour turned into
// the console's attributes: wine's console counts a code's characters as
// columns, and would break a coloured line well before the edge.
bool writeConsoleStyled(HANDLE console, std::string_view text) {
    if (text.find('\x1b') == std::string_view::npos) {
        return writeConsole(console, text);  // shown as the last codes asked
    }
    ConsoleStyle& style = consoleStyle(console);
    for (const ConsoleRun& run : style.runs(text)) {
        call().SetConsoleTextAttribute(console, run.attributes);
        if (!writeConsole(console, run.text)) {
            return false;
        }
    }
    // What the console shows next, typed text included, is as the codes
    // last asked.
    call().SetConsoleTextAttribute(console, style.current());
    return true;
}

}  // namespace

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = nullptr;
    wchar_t** environment = nullptr;
    TalorvexStartupInfo startup{0};
    std::vector<std::string> result;
    if (call().wgetmainargs(&count, &arguments, &environment, 0, &startup) != 0 || arguments == nullptr) {
        return result;
    }
    for (int i = 1; i < count; ++i) {
        result.push_back(utf8FromUtf16(asUtf16(arguments[i], std::wcslen(arguments[i]))));
    }
    return result;
}

std::string programFolder() {
    // Paths may be longer than MAX_PATH; the buffer grows until it holds one.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::wstring path(size, L'\0');
        const DWORD length = call().GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            return "";  // the system cannot name the program
        }
        if (length < size) {
            const std::string self = utf8FromUtf16(asUtf16(path.data(), length));
            return self.substr(0, self.find_last_of("\\/") + 1);
        }
        if (size > 32768 * 2) {
            return "";  // longer than any path Windows has
        }
    }
}

// --- Files, descriptors and streams ----------------------------------------

int openForWriting(const std::string& path) {
    return call().wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

namespace {

// A file as the system tells one apart: its volume and its index there.
bool sameIdentity(const BY_HANDLE_FILE_INFORMATION& one, const BY_HANDLE_FILE_INFORMATION& other) {
    return one.dwVolumeSerialNumber == other.dwVolumeSerialNumber && one.nFileIndexHigh == other.nFileIndexHigh &&
           one.nFileIndexLow == other.nFileIndexLow;
}

// False when there is no such file (yet): not the same as any.
bool identify(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE file =
        call().CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool known = call().GetFileInformationByHandle(file, &info) != 0;
    call().CloseHandle(file);
    return known;
}

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    return identify(first, one) && identify(second, other) && sameIdentity(one, other);
}

// A console or a pipe has no index, and no path names it as a file.
bool namesFileOf(const std::string& path, int descriptor) {
    BY_HANDLE_FILE_INFORMATION named{};
    BY_HANDLE_FILE_INFORMATION open{};
    return identify(path, named) && call().GetFileInformationByHandle(handleOf(descriptor), &open) != 0 &&
           sameIdentity(named, open);
}

int duplicateDescriptor(int descriptor) { return call().dup(descriptor); }

bool duplicateOnto(int source, int target) { return call().dup2(source, target) == 0; }

void closeDescriptor(int descriptor) { call().close(descriptor); }

bool makePipe(int ends[2]) { return call().pipe(ends, 65536, _O_BINARY) == 0; }

long readDescriptor(int descriptor, char* into, std::size_t size) {
    return call().read(descriptor, into, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

bool writeAll(int descriptor, std::string_view text) {
    if (const HANDLE handle = handleOf(descriptor); isConsole(handle)) {
        return writeConsole(handle, text);
    }
    return writeInPieces(text, [descriptor](std::string_view rest) {
        constexpr std::size_t kLargest = 1u << 30;  // what one call of the C runtime takes
        return call().write(descriptor, rest.data(), static_cast<unsigned>(std::min(rest.size(), kLargest)));
    });
}

std::FILE* openStream(int descriptor) {
    std::FILE* stream = call().fdopen(descriptor, "w");
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    }
    return stream;
}

namespace {

// The streams whose reader has gone, as their failed writes told at once.
std::vector<std::FILE*> g_readerGone;

// How a write to a pipe whose reader has gone fails: the reader closed its
// end (ERROR_NO_DATA) or the pipe broke (ERROR_BROKEN_PIPE); under wine, a
// pipe of the Unix system beneath whose reader left (`| head -1` in a Unix
// shell) gives ERROR_PIPE_NOT_CONNECTED.
bool meansReaderGone(unsigned long error) {
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

void writeText(std::FILE* stream, std::string_view text) {
    if (const HANDLE handle = handleOf(_fileno(stream)); isConsole(handle)) {
        // What the stream holds goes first, so the text keeps its place.
        // A console that takes no more is closing, and the system ends the
        // program with it.
        call().fflush(stream);
        writeConsoleStyled(handle, text);
        return;
    }
    // The C runtime buffers a stream asked to go by lines as it would any
    // other, and writes it out in whatever call fills or flushes it; the
    // reason a write failed lasts only until the runtime's next failure. So
    // the text goes out now, whole, and a failure is judged where it happens.
    const bool written = call().fwrite(text.data(), 1, text.size(), stream) == text.size();
    const bool flushed = call().fflush(stream) == 0;
    // The latest write on the stream decides: a stream closed and another
    // opened in its place may take its text whole, or fail for another
    // reason.
    const auto marked = std::find(g_readerGone.begin(), g_readerGone.end(), stream);
    if ((written && flushed) || !meansReaderGone(call().doserrno())) {
        if (marked != g_readerGone.end()) {
            g_readerGone.erase(marked);
        }
    } else if (marked == g_readerGone.end()) {
        g_readerGone.push_back(stream);
    }
}

void useBinaryMode(std::FILE* stream) { call().setmode(_fileno(stream), _O_BINARY); }

// --- Loading the module ----------------------------------------------------

ModuleTarget thisProgram() {
    return {ModuleSystem::Windows, sizeof(void*) == 8 ? ModuleMachine::X64 : ModuleMachine::X86};
}

std::optional<FileStart> readFileStart(const std::string& path, std::size_t size) {
    // A folder cannot be opened as a file here, as it can on POSIX.
    if (const DWORD attributes = call().GetFileAttributesW(wide(path).c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileStart{"", 0, true};
    }
    const int descriptor = call().wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY, 0);
    if (descriptor < 0) {
        return std::nullopt;
    }
    // A file that cannot be read or measured whole tells nothing for sure:
    // the loader then has the last word, and says why.
    std::optional<FileStart> start;
    if (const long long length = call().filelengthi64(descriptor); length >= 0) {
        start = FileStart{"", static_cast<std::uint64_t>(length)};
        const auto readSome = [&](char* into, std::size_t wanted) {
            return call().read(descriptor, into, static_cast<unsigned>(wanted));
        };
        if (!readInPieces(start->bytes, size, readSome)) {
            start.reset();
        }
    }
    call().close(descriptor);
    return start;
}

void* openLibrary(const std::string& path) {
    // A relative path given to the loader is searched for, the program's
    // own folder first: a full path loads that file and no other.
    const std::wstring given = wide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (DWORD length; (length = call().GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                                         nullptr)) >= full.size();) {
        full.resize(length);
    }
    full.resize(std::wcslen(full.c_str()));
    if (full.empty()) {
        full = given;
    }
    // No dialog box of the system's for a module that will not load: the
    // program says why itself.
    const UINT before = call().SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    void* library = call().LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = call().GetLastError();
    call().SetErrorMode(before);
    call().SetLastError(error);
    return library;
}

void* findSymbol(void* library, const char* name) {
    // The exports are plain C functions; their addresses are converted back
    // to their own types by the caller.
    return reinterpret_cast<void*>(call().GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { call().FreeLibrary(static_cast<HMODULE>(library)); }

namespace {

// The system's own words for an error code, without the line break it ends
// them with; its number where it has none.
std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length = call().FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? utf8FromUtf16(asUtf16(text, length)) : "";
    call().LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason.empty() ? "error " + std::to_string(code) : reason;
}

}  // namespace

std::string lastLibraryError() { return systemMessage(call().GetLastError()); }

// --- The terminal -----------------------------------------------------------

bool isTerminal(std::FILE* stream) { return isConsole(handleOf(_fileno(stream))); }

bool isTerminalDescriptor(int descriptor) { return isConsole(handleOf(descriptor)); }

// The console reader prompts on the console itself.
std::FILE* openOwnTerminal() { return nullptr; }

bool enableTerminalCodes(std::FILE* stream) {
    DWORD mode = 0;
    const HANDLE console = handleOf(_fileno(stream));
    return call().GetConsoleMode(console, &mode) != 0 &&
           call().SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int terminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (call().GetConsoleScreenBufferInfo(handleOf(_fileno(stream)), &info) == 0) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// Windows reports a write to a closed pipe as a failed write already.
void reportBrokenPipes() {}

// The C runtime calls a closed pipe an invalid argument; the system's own
// error, kept when the write failed, says what happened.
bool readerGone(std::FILE* stream) {
    return std::ferror(stream) != 0 &&
           std::find(g_readerGone.begin(), g_readerGone.end(), stream) != g_readerGone.end();
}

void endForGoneReader() {
    // What a POSIX shell reports for a program ended by SIGPIPE.
    constexpr int kGoneReaderStatus = 141;
    std::_Exit(kGoneReaderStatus);
}

void waitUntilPipeRead(std::FILE*) {}

// --- The line editor's keys and the terminal's window -------------------------

// The console edits lines itself and keeps its window's size to itself: no
// signal tells of either here.
void watchTheWindow() {}

void holdWindowResizes() {}

void releaseWindowResizes() {}

KeyWait waitForKey(std::FILE* terminal, char& byte) {
    return readDescriptor(_fileno(terminal), &byte, 1) > 0 ? KeyWait::Key : KeyWait::Ended;
}

// --- Lines typed on the console, and Ctrl-C ------------------------------------

bool consoleEditsLines() { return isConsole(call().GetStdHandle(STD_INPUT_HANDLE)); }

namespace {

// Ends the line being typed as Enter would (see injected_enter.h).
void injectEnter() {
    const auto keys = injectedEnterKeys();
    DWORD injected = 0;
    call().WriteConsoleInputW(call().GetStdHandle(STD_INPUT_HANDLE), keys.data(), static_cast<DWORD>(keys.size()),
                              &injected);
}

ConsoleInterrupts g_interrupts{injectEnter};

}  // namespace

BOOL WINAPI onConsoleEvent(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    return g_interrupts.onEvent(interrupt ? ConsoleEvent::Interrupt : ConsoleEvent::Close) ? TRUE : FALSE;
}

ConsoleRead readConsoleLine(std::string& line, std::string& failure) {
    const HANDLE console = call().GetStdHandle(STD_INPUT_HANDLE);
    std::wstring typed;
    wchar_t piece[4096];
    g_interrupts.beginRead();
    // A line longer than the piece comes in several reads; a read that ends
    // short of the piece without a line break was cut by Ctrl-C.
    DWORD error = ERROR_SUCCESS;
    for (;;) {
        DWORD count = 0;
        if (call().ReadConsoleW(console, piece, static_cast<DWORD>(std::size(piece)), &count, nullptr) == 0) {
            error = call().GetLastError();
            break;
        }
        typed.append(piece, count);
        if (count < std::size(piece) || typed.ends_with(L'\n')) {
            break;
        }
    }
    bool cut = false;
    if (g_interrupts.endRead()) {
        ConsoleKeys waiting(console);
        cut = !takeInjectedEnter(waiting);
    }
    if (cut || error == ERROR_OPERATION_ABORTED) {
        return ConsoleRead::Dropped;
    }
    if (error != ERROR_SUCCESS) {
        failure = systemMessage(error);
        return ConsoleRead::Failed;
    }
    return consoleLineMeaning(asUtf16(typed.data(), typed.size()), line);
}

void catchInterrupts(bool keyboard, bool) {
    g_interrupts.setKeyboard(keyboard);
    call().SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void beginStoppableWork() { g_interrupts.beginWork(); }

bool stopRequested() { return g_interrupts.stopRequested(); }

void endStoppableWork() { g_interrupts.endWork(); }

// A console's Ctrl-Z is the end of input, typed as Ctrl-Z Enter.
void stopForCtrlZ() {}

void keepSignalsFromThisThread() {}

}  // namespace talorvex::host
