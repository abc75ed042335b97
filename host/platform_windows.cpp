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
#include "host/injected_enter.h"
#include "host/platform.h"

// The C runtime's own reader of the wide command line, which the startup
// code of a wide program calls; declared here as msvcrt.dll exports it.
extern "C" {
struct TalorvexStartupInfo {
    int newMode;
};
int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expandWildcards,
                   TalorvexStartupInfo* startup);
}

namespace talorvex::host {

const char* const kModuleFileName = "talorvex.dll";
const char* const kNullDevice = "NUL";

const TerminalKeys kTerminalKeys = {
    "Ctrl-Z Enter",
    "In a console, the console's own keys edit the line (Left/Right/Home/End,\n"
    "Up/Down or F7 for earlier lines), and Ctrl-C drops the line being typed.\n",
};

namespace {

// wchar_t is UTF-16 on Windows; the conversions work on char16_t.
std::u16string_view asUtf16(const wchar_t* text, std::size_t length) {
    return {reinterpret_cast<const char16_t*>(text), length};
}

std::wstring wide(std::string_view text) {
    const std::u16string converted = utf16FromUtf8(text);
    return std::wstring(converted.begin(), converted.end());
}

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

// A console opened for writing only (`--trace CON`) has no mode to ask for:
// it answers a write of nothing instead, which nothing else does.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;  // asked only whether the handle has one
    DWORD nothing = 0;
    return GetConsoleMode(handle, &mode) != 0 || WriteConsoleW(handle, L"", 0, &nothing, nullptr) != 0;
}

// The console takes characters; long text goes in pieces it accepts at once.
bool writeConsole(HANDLE console, std::string_view text) {
    const std::u16string characters = utf16FromUtf8(text);
    constexpr std::size_t kPiece = 8192;
    for (std::size_t done = 0; done < characters.size();) {
        std::size_t length = std::min(kPiece, characters.size() - done);
        // A pair of surrogates stays in one piece.
        if (length < characters.size() - done && characters[done + length - 1] >= 0xD800 &&
            characters[done + length - 1] <= 0xDBFF) {
            --length;
        }
        DWORD wrote = 0;
        if (WriteConsoleW(console, characters.data() + done, static_cast<DWORD>(length), &wrote, nullptr) == 0 ||
            wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;  // every character taken
}

}  // namespace

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** arguments = nullptr;
    wchar_t** environment = nullptr;
    TalorvexStartupInfo startup{0};
    std::vector<std::string> result;
    if (__wgetmainargs(&count, &arguments, &environment, 0, &startup) != 0 || arguments == nullptr) {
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
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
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
    return _wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

bool sameFile(const std::string& first, const std::string& second) {
    const auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE file = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return false;  // no such file (yet): not the same as any
        }
        const bool known = GetFileInformationByHandle(file, &info) != 0;
        CloseHandle(file);
        return known;
    };
    BY_HANDLE_FILE_INFORMATION one{};
    BY_HANDLE_FILE_INFORMATION other{};
    return identify(first, one) && identify(second, other) && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

int duplicateDescriptor(int descriptor) { return _dup(descriptor); }

bool duplicateOnto(int source, int target) { return _dup2(source, target) == 0; }

void closeDescriptor(int descriptor) { _close(descriptor); }

bool makePipe(int ends[2]) { return _pipe(ends, 65536, _O_BINARY) == 0; }

long readDescriptor(int descriptor, char* into, std::size_t size) {
    return _read(descriptor, into, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

bool writeAll(int descriptor, std::string_view text) {
    if (const HANDLE handle = handleOf(descriptor); isConsole(handle)) {
        return writeConsole(handle, text);
    }
    for (std::size_t done = 0; done < text.size();) {
        const int wrote = _write(descriptor, text.data() + done,
                                 static_cast<unsigned>(std::min<std::size_t>(text.size() - done, 1u << 30)));
        if (wrote <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::FILE* openStream(int descriptor) {
    std::FILE* stream = _fdopen(descriptor, "w");
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    }
    return stream;
}

void writeText(std::FILE* stream, std::string_view text) {
    if (const HANDLE handle = handleOf(_fileno(stream)); isConsole(handle)) {
        // What the stream holds goes first, so the text keeps its place.
        // A console that takes no more is closing, and the system ends the
        // program with it.
        std::fflush(stream);
        writeConsole(handle, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

void useBinaryMode(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }

// --- Loading the module ----------------------------------------------------

ModuleTarget thisProgram() {
    return {ModuleSystem::Windows, sizeof(void*) == 8 ? ModuleMachine::X64 : ModuleMachine::X86};
}

std::optional<FileStart> readFileStart(const std::string& path, std::size_t size) {
    // A folder cannot be opened as a file here, as it can on POSIX.
    if (const DWORD attributes = GetFileAttributesW(wide(path).c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileStart{"", 0, true};
    }
    const int descriptor = _wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        return std::nullopt;
    }
    FileStart start{std::string(size, '\0'), 0};
    std::size_t got = 0;
    for (int count;
         got < size && (count = _read(descriptor, start.bytes.data() + got, static_cast<unsigned>(size - got))) > 0;) {
        got += static_cast<std::size_t>(count);
    }
    const long long length = _filelengthi64(descriptor);
    start.size = length >= 0 ? static_cast<std::uint64_t>(length) : got;
    _close(descriptor);
    start.bytes.resize(got);
    return start;
}

void* openLibrary(const std::string& path) {
    // A relative path given to the loader is searched for, the program's
    // own folder first: a full path loads that file and no other.
    const std::wstring given = wide(path);
    std::wstring full(MAX_PATH, L'\0');
    for (DWORD length; (length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                                  nullptr)) >= full.size();) {
        full.resize(length);
    }
    full.resize(std::wcslen(full.c_str()));
    if (full.empty()) {
        full = given;
    }
    // No dialog box of the system's for a module that will not load: the
    // program says why itself.
    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    void* library = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD error = GetLastError();
    SetErrorMode(before);
    SetLastError(error);
    return library;
}

void* findSymbol(void* library, const char* name) {
    // The exports are plain C functions; their addresses are converted back
    // to their own types by the caller.
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

namespace {

// The system's own words for an error code, without the line break it ends
// them with.
std::string systemMessage(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = length > 0 ? utf8FromUtf16(asUtf16(text, length)) : "error " + std::to_string(code);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

}  // namespace

std::string lastLibraryError() { return systemMessage(GetLastError()); }

// --- The terminal -----------------------------------------------------------

bool isTerminal(std::FILE* stream) { return isConsole(handleOf(_fileno(stream))); }

bool isTerminalDescriptor(int descriptor) { return isConsole(handleOf(descriptor)); }

// The console reader prompts on the console itself.
std::FILE* openOwnTerminal() { return nullptr; }

bool enableTerminalCodes(std::FILE* stream) {
    DWORD mode = 0;  // the mode the codes are added to
    const HANDLE console = handleOf(_fileno(stream));
    return GetConsoleMode(console, &mode) != 0 &&
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

int terminalColumns(std::FILE* stream) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(handleOf(_fileno(stream)), &info) == 0) {
        return 0;
    }
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// Windows reports a write to a closed pipe as a failed write already.
void reportBrokenPipes() {}

// The C runtime calls a closed pipe an invalid argument; the system's own
// error says what happened.
bool readerGone() { return _doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE; }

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

bool consoleEditsLines() { return isConsole(GetStdHandle(STD_INPUT_HANDLE)); }

namespace {

// Ends the line being typed as Enter would (see injected_enter.h).
void injectEnter() {
    const auto keys = injectedEnterKeys();
    DWORD injected = 0;
    WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys.data(), static_cast<DWORD>(keys.size()), &injected);
}

ConsoleInterrupts g_interrupts{injectEnter};

}  // namespace

BOOL WINAPI onConsoleEvent(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    return g_interrupts.onEvent(interrupt ? ConsoleEvent::Interrupt : ConsoleEvent::Close) ? TRUE : FALSE;
}

ConsoleRead readConsoleLine(std::string& line) {
    const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring typed;
    wchar_t piece[4096];
    g_interrupts.beginRead();
    // A line longer than the piece comes in several reads; a read that ends
    // short of the piece without a line break was cut by Ctrl-C.
    DWORD failure = ERROR_SUCCESS;
    for (;;) {
        DWORD count = 0;
        if (ReadConsoleW(console, piece, static_cast<DWORD>(std::size(piece)), &count, nullptr) == 0) {
            failure = GetLastError();
            break;  // the read failed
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
    if (cut || failure == ERROR_OPERATION_ABORTED) {
        return ConsoleRead::Dropped;
    }
    if (failure != ERROR_SUCCESS) {
        line = systemMessage(failure);
        return ConsoleRead::Failed;
    }
    return consoleLineMeaning(asUtf16(typed.data(), typed.size()), line);
}

void catchInterrupts(bool keyboard, bool) {
    g_interrupts.setKeyboard(keyboard);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void beginStoppableWork() { g_interrupts.beginWork(); }

bool stopRequested() { return g_interrupts.stopRequested(); }

void endStoppableWork() { g_interrupts.endWork(); }

// A console's Ctrl-Z is the end of input, typed as Ctrl-Z Enter.
void stopForCtrlZ() {}

void keepSignalsFromThisThread() {}

}  // namespace talorvex::host
