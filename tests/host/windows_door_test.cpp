// The door to Windows through its table of system calls: calls made to fail
// with the errors the door handles and others, to come back short, a
// console and a long program path played by the test. What a person would
// see is checked where the door's callers put a failure into words.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chat/visible_trace.h"
#include "host/module_loader.h"
#include "host/platform.h"
#include "host/stdout_redirect.h"
#include "host/wide_text.h"
#include "host/windows_calls.h"
#include "tests/support/input_closed.h"
#include "tests/support/own_temp_file.h"
#include "tests/support/replaced_call.h"

namespace talorvex::host {
namespace {

template <class Function>
using Replaced = testing::ReplacedCall<WindowsCalls, Function>;

// What the test's replacements do. Each entry named in failures fails with
// the errors listed (errno for the C runtime's calls), one call each, before
// the system's own is called; a 0 lets one call through. A read or write
// takes at most piece bytes, or characters, a call. A stream's write and
// flush played by the test take all or nothing, and succeed or fail, as
// streamTakes and streamFlushes say, without touching the stream.
struct Script {
    std::map<std::string, std::vector<int>> failures;
    std::size_t piece = 0;
    bool streamTakes = true;
    bool streamFlushes = true;

    int nextFailure(const std::string& entry) {
        std::vector<int>& errors = failures[entry];
        if (errors.empty()) {
            return 0;
        }
        const int error = errors.front();
        errors.erase(errors.begin());
        return error;
    }
    unsigned pieceOf(unsigned size) const { return piece == 0 ? size : std::min(size, static_cast<unsigned>(piece)); }
};

Script g_script;
WindowsCalls g_system;  // the table as the system filled it

class WindowsDoorTest : public ::testing::Test {
protected:
    WindowsDoorTest() {
        g_script = {};
        g_system = windowsCalls();
    }
};

int scriptedOpen(const wchar_t* path, int flags, int mode) {
    const int error = g_script.nextFailure("wopen");
    return error != 0 ? (errno = error, -1) : g_system.wopen(path, flags, mode);
}
int scriptedDup(int descriptor) {
    const int error = g_script.nextFailure("dup");
    return error != 0 ? (errno = error, -1) : g_system.dup(descriptor);
}
int scriptedDup2(int source, int target) {
    const int error = g_script.nextFailure("dup2");
    return error != 0 ? (errno = error, -1) : g_system.dup2(source, target);
}
int scriptedRead(int descriptor, void* into, unsigned size) {
    const int error = g_script.nextFailure("read");
    return error != 0 ? (errno = error, -1) : g_system.read(descriptor, into, g_script.pieceOf(size));
}
int scriptedWrite(int descriptor, const void* from, unsigned size) {
    const int error = g_script.nextFailure("write");
    return error != 0 ? (errno = error, -1) : g_system.write(descriptor, from, g_script.pieceOf(size));
}

std::size_t scriptedStreamWrite(const void*, std::size_t, std::size_t count, std::FILE*) {
    return g_script.streamTakes ? count : 0;
}
int scriptedStreamFlush(std::FILE*) { return g_script.streamFlushes ? 0 : EOF; }

// The lowest descriptor free: the one the next open would take.
int lowestFree() {
    const int probe = g_system.dup(0);
    g_system.close(probe);
    return probe;
}

// A console played by the test: any handle has a console's mode, and what
// is written to it is kept, with the attributes it was written in.
std::u16string g_console;
std::vector<std::string> g_consoleCalls;
BOOL anyHandleIsAConsole(HANDLE, DWORD* mode) {
    *mode = ENABLE_PROCESSED_OUTPUT;
    return TRUE;
}
BOOL keptOnTheConsole(HANDLE, const void* text, DWORD length, DWORD* written, void*) {
    if (g_script.nextFailure("WriteConsoleW") != 0) {
        return FALSE;
    }
    const DWORD taken = std::min<DWORD>(length, static_cast<DWORD>(g_script.pieceOf(length)));
    const auto* characters = static_cast<const char16_t*>(text);
    g_console.append(characters, taken);
    g_consoleCalls.push_back("write " + std::to_string(taken) +
                             (taken > 0 && characters[taken - 1] >= 0xD800 && characters[taken - 1] <= 0xDBFF
                                  ? " ending inside a pair"
                                  : ""));
    *written = taken;
    return TRUE;
}

TEST_F(WindowsDoorTest, AConsoleTakesTextAsCharactersInWhateverPiecesItTakes) {
    const Replaced mode(windowsCalls(), &WindowsCalls::GetConsoleMode, anyHandleIsAConsole);
    const Replaced write(windowsCalls(), &WindowsCalls::WriteConsoleW, keptOnTheConsole);
    // Past the door's own piece of 8192 characters, a pair of surrogates
    // (an emoji) straddling its end.
    const std::string text = "ж " + std::string(8189, 'x') + "\xf0\x9f\x8e\xb2 and the rest\n";
    // A pair of surrogates is never cut by the door; a console that takes
    // fewer characters at a time gets the rest in the calls that follow.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{7}}) {
        g_script.piece = piece;
        g_console.clear();
        g_consoleCalls.clear();
        EXPECT_TRUE(writeAll(1, text)) << piece;
        EXPECT_EQ(g_console, utf16FromUtf8(text)) << piece;
        if (piece == 0) {
            EXPECT_EQ(g_consoleCalls,
                      (std::vector<std::string>{"write 8191", "write " + std::to_string(g_console.size() - 8191)}));
        }
    }
    g_script.piece = 0;
    // Any other character at the piece's end, one below the surrogates
    // or one above them, is no pair's first half: the piece is whole.
    for (const std::string last : {"x", "\xef\xbd\x81"}) {
        g_console.clear();
        g_consoleCalls.clear();
        EXPECT_TRUE(writeAll(1, std::string(8191, 'x') + last + "tail"));
        EXPECT_EQ(g_consoleCalls, (std::vector<std::string>{"write 8192", "write 4"})) << last;
    }
    // A console that takes nothing, or fails, takes no more.
    g_script.failures["WriteConsoleW"] = {1};
    EXPECT_FALSE(writeAll(1, "x"));
    const Replaced takesNothing(
        windowsCalls(), &WindowsCalls::WriteConsoleW, +[](HANDLE, const void*, DWORD, DWORD* written, void*) -> BOOL {
            *written = 0;
            return TRUE;
        });
    EXPECT_FALSE(writeAll(1, "x"));
    // Nor does one that says it succeeded but not how much it took: no
    // character counts as shown that the console did not say it took.
    const Replaced saysNothing(
        windowsCalls(), &WindowsCalls::WriteConsoleW,
        +[](HANDLE, const void*, DWORD, DWORD*, void*) -> BOOL { return TRUE; });
    EXPECT_FALSE(writeAll(1, "xy"));
}

// Text for the console comes after what the stream already held, and text
// without codes is shown as the codes last asked: the door sets no colours
// of its own for it.
TEST_F(WindowsDoorTest, PlainTextForTheConsoleFollowsTheStreamInTheColoursShown) {
    const Replaced mode(windowsCalls(), &WindowsCalls::GetConsoleMode, anyHandleIsAConsole);
    const Replaced write(windowsCalls(), &WindowsCalls::WriteConsoleW, keptOnTheConsole);
    const Replaced flush(
        windowsCalls(), &WindowsCalls::fflush, +[](std::FILE* stream) {
            g_consoleCalls.push_back("flush");
            return g_system.fflush(stream);
        });
    const Replaced attributes(
        windowsCalls(), &WindowsCalls::SetConsoleTextAttribute, +[](HANDLE, WORD) {
            g_consoleCalls.push_back("colours");
            return TRUE;
        });
    g_console.clear();
    g_consoleCalls.clear();
    writeText(stdout, "plain text\n");
    EXPECT_EQ(g_console, u"plain text\n");
    EXPECT_EQ(g_consoleCalls, (std::vector<std::string>{"flush", "write 11"}));
}

// A console that fails a coloured reply's first run is closing: the runs
// after it are not tried.
TEST_F(WindowsDoorTest, AColouredReplyEndsAtTheConsolesFirstFailedWrite) {
    const Replaced mode(windowsCalls(), &WindowsCalls::GetConsoleMode, anyHandleIsAConsole);
    const Replaced write(windowsCalls(), &WindowsCalls::WriteConsoleW, keptOnTheConsole);
    g_console.clear();
    g_script.failures["WriteConsoleW"] = {1};
    writeText(stdout, "\x1b[31mred\x1b[0m plain");
    EXPECT_EQ(g_console, u"");
}

// A coloured reply written by the door to a console that tells its
// colours, or cannot: whether the reply's text came whole, its red run kept
// the background of the colours given and the text after it is in them.
// The attributes asked go to standard error, for a failure to show.
constexpr WORD kOwnersColours = BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;
constexpr WORD kGreyOnBlack = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
BOOL g_consoleTellsColours;
bool aColouredReplyEndsIn(WORD colours) {
    static std::vector<WORD> shownIn;
    const Replaced mode(windowsCalls(), &WindowsCalls::GetConsoleMode, anyHandleIsAConsole);
    const Replaced write(windowsCalls(), &WindowsCalls::WriteConsoleW, keptOnTheConsole);
    const Replaced screen(
        windowsCalls(), &WindowsCalls::GetConsoleScreenBufferInfo, +[](HANDLE, CONSOLE_SCREEN_BUFFER_INFO* info) {
            if (g_consoleTellsColours) {
                info->wAttributes = kOwnersColours;
            }
            return g_consoleTellsColours;
        });
    const Replaced attributes(
        windowsCalls(), &WindowsCalls::SetConsoleTextAttribute, +[](HANDLE, WORD asked) {
            shownIn.push_back(asked);
            return TRUE;
        });
    writeText(stdout, "\x1b[31mred\x1b[0m plain");
    for (const WORD asked : shownIn) {
        std::fprintf(stderr, "%#x ", asked);
    }
    return g_console == u"red plain" && shownIn.size() == 3 && (shownIn[0] & 0xF0) == (colours & 0xF0) &&
           shownIn[1] == colours && shownIn[2] == colours;
}

// A coloured reply leaves the console in the colours its owner chose, and
// in grey on black where the console cannot say which those are. They are
// read once a process, when the first code reaches the console, so each
// case starts a process afresh.
using WindowsDoorDeathTest = WindowsDoorTest;
TEST_F(WindowsDoorDeathTest, AColouredReplyLeavesTheConsoleInItsOwnersColours) {
    for (const BOOL tells : {TRUE, FALSE}) {
        g_consoleTellsColours = tells;
        EXPECT_EXIT(std::exit(aColouredReplyEndsIn(tells ? kOwnersColours : kGreyOnBlack) ? 0 : 1),
                    ::testing::ExitedWithCode(0), "")
            << (tells ? "the console tells its colours" : "the console cannot tell its colours");
    }
}

// A reader that went away ends the program with the status a POSIX shell
// reports for one ended by SIGPIPE.
TEST_F(WindowsDoorDeathTest, AGoneReaderEndsTheProgramAsAShellReportsIt) {
    EXPECT_EXIT(endForGoneReader(), ::testing::ExitedWithCode(141), "");
}

TEST_F(WindowsDoorTest, WritesToAPipeTakenInPiecesCarryEverything) {
    int ends[2];
    ASSERT_EQ(g_system.pipe(ends, 65536, _O_BINARY), 0);
    g_script.piece = 3;
    const Replaced write(windowsCalls(), &WindowsCalls::write, scriptedWrite);
    const std::string text = "a line the system takes three bytes at a time\n";
    EXPECT_TRUE(writeAll(ends[1], text));
    g_system.close(ends[1]);
    std::string carried;
    char piece[64];
    for (long count; (count = readDescriptor(ends[0], piece, sizeof piece)) > 0;) {
        carried.append(piece, static_cast<std::size_t>(count));
    }
    g_system.close(ends[0]);
    EXPECT_EQ(carried, text);
    // A write that fails, or takes nothing, ends the writing.
    g_script.failures["write"] = {EINVAL};
    EXPECT_FALSE(writeAll(1, "x"));
}

// A read into more room than one call of the C runtime takes asks for what
// one call takes: a count past that is refused, and one cut to 32 bits may
// ask for nothing, which reads as the end of the file.
TEST_F(WindowsDoorTest, AReadIntoMoreRoomThanOneCallTakesAsksForWhatItTakes) {
    static unsigned asked;
    const Replaced read(
        windowsCalls(), &WindowsCalls::read, +[](int, void*, unsigned size) {
            asked = size;
            return 1;
        });
    std::vector<std::size_t> rooms{std::size_t{3} << 30};
    if constexpr (sizeof(std::size_t) > 4) {
        rooms.push_back(static_cast<std::size_t>(std::uint64_t{1} << 32));
    }
    char byte = 0;
    for (const std::size_t room : rooms) {
        EXPECT_EQ(readDescriptor(0, &byte, room), 1) << room;
        EXPECT_EQ(asked, 1u << 30) << room;
    }
}

// A write of more than one call of the C runtime takes goes to it in pieces
// it takes: a count cut to 32 bits would ask for more than that.
TEST_F(WindowsDoorTest, AWriteOfMoreThanOneCallTakesGoesInPiecesItTakes) {
    constexpr std::size_t kSize = (std::size_t{3} << 30) + 5;
    // Address space only: the replaced write reads none of it.
    void* text = VirtualAlloc(nullptr, kSize, MEM_RESERVE, PAGE_NOACCESS);
    if (text == nullptr) {
        GTEST_SKIP() << "NOT TRIED: no 3 GiB of address space in this process";
    }
    static std::vector<unsigned> asked;
    asked.clear();
    const Replaced write(
        windowsCalls(), &WindowsCalls::write, +[](int, const void*, unsigned size) {
            asked.push_back(size);
            return static_cast<int>(size);
        });
    int ends[2];
    ASSERT_EQ(g_system.pipe(ends, 65536, _O_BINARY), 0);  // no console
    EXPECT_TRUE(writeAll(ends[1], std::string_view(static_cast<const char*>(text), kSize)));
    g_system.close(ends[0]);
    g_system.close(ends[1]);
    VirtualFree(text, 0, MEM_RELEASE);
    EXPECT_EQ(asked, (std::vector<unsigned>{1u << 30, 1u << 30, 1u << 30, 5u}));
}

// A key waiting is read as one; an input with no more to give ends the wait.
TEST_F(WindowsDoorTest, AWaitForAKeyTakesOneOrEnds) {
    int ends[2];
    ASSERT_EQ(g_system.pipe(ends, 65536, _O_BINARY), 0);
    ASSERT_EQ(g_system.write(ends[1], "k", 1), 1);
    g_system.close(ends[1]);
    std::FILE* keys = _fdopen(ends[0], "rb");
    ASSERT_NE(keys, nullptr);
    char byte = 0;
    EXPECT_EQ(waitForKey(keys, byte), KeyWait::Key);
    EXPECT_EQ(byte, 'k');
    EXPECT_EQ(waitForKey(keys, byte), KeyWait::Ended);
    std::fclose(keys);
}

// How the system says a pipe's reader has gone, as the C runtime's failed
// write leaves it; a full disk is no reader gone. Each is judged on the
// stream it happened to, at the write.
TEST_F(WindowsDoorTest, AFailedWriteSaysWhetherItsReaderIsGone) {
    static unsigned long error;
    const Replaced doserrno(
        windowsCalls(), &WindowsCalls::doserrno, +[] { return error; });
    struct Case {
        unsigned long error;
        bool gone;
    };
    const std::string path = testing::ownTempFile("read-only");
    std::fclose(std::fopen(path.c_str(), "wb"));
    for (const Case c : {Case{ERROR_NO_DATA, true}, Case{ERROR_BROKEN_PIPE, true}, Case{ERROR_PIPE_NOT_CONNECTED, true},
                         Case{ERROR_DISK_FULL, false}}) {
        // A stream its writes fail on, for the system's error the test names.
        std::FILE* stream = std::fopen(path.c_str(), "rb");
        ASSERT_NE(stream, nullptr);
        error = c.error;
        writeText(stream, "a line\n");
        EXPECT_EQ(readerGone(stream), c.gone) << c.error;
        std::fclose(stream);
    }
    // A stream whose write failed for another reason, then took a line
    // whole, has a reader still, whatever the system's last error says.
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    error = ERROR_DISK_FULL;
    writeText(stream, "a line\n");
    {
        const Replaced write(windowsCalls(), &WindowsCalls::fwrite, scriptedStreamWrite);
        const Replaced flush(windowsCalls(), &WindowsCalls::fflush, scriptedStreamFlush);
        error = ERROR_NO_DATA;
        writeText(stream, "another line\n");
    }
    EXPECT_FALSE(readerGone(stream));
    std::fclose(stream);
    // Streams open at once whose readers have gone are each told of.
    std::FILE* first = std::fopen(path.c_str(), "rb");
    std::FILE* second = std::fopen(path.c_str(), "rb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    error = ERROR_BROKEN_PIPE;
    writeText(first, "a line\n");
    writeText(second, "a line\n");
    EXPECT_TRUE(readerGone(first));
    EXPECT_TRUE(readerGone(second));
    {
        // The latest write decides: one that fails in either step for a
        // reader gone marks it, one that takes its line whole, as a stream
        // opened where a closed one stood may, leaves a reader.
        const Replaced write(windowsCalls(), &WindowsCalls::fwrite, scriptedStreamWrite);
        const Replaced flush(windowsCalls(), &WindowsCalls::fflush, scriptedStreamFlush);
        struct Step {
            bool takesWhole;
            bool flushes;
            unsigned long error;
            bool gone;
        };
        for (const Step step : {Step{false, true, ERROR_NO_DATA, true}, Step{true, true, ERROR_NO_DATA, false},
                                Step{true, false, ERROR_NO_DATA, true}, Step{false, false, ERROR_DISK_FULL, false}}) {
            g_script.streamTakes = step.takesWhole;
            g_script.streamFlushes = step.flushes;
            error = step.error;
            writeText(first, "a line\n");
            ASSERT_NE(std::ferror(first), 0);
            EXPECT_EQ(readerGone(first), step.gone) << step.takesWhole << step.flushes << " " << step.error;
        }
    }
    EXPECT_TRUE(readerGone(second));
    std::clearerr(second);
    EXPECT_FALSE(readerGone(second)) << "its failure cleared";
    std::fclose(first);
    std::fclose(second);
    // A file that took the line whole has a reader, whatever failure the
    // system's last error still tells of, also once the stream is in error
    // for something other than a write of the chat's.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    error = ERROR_NO_DATA;
    writeText(file, "a line\n");
    // The stream's descriptor then stands for the file opened only to read,
    // and a write of another's fails.
    const int readOnly = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(readOnly, 0);
    ASSERT_EQ(_dup2(readOnly, _fileno(file)), 0);
    _close(readOnly);
    std::fputs("another's line\n", file);
    std::fflush(file);
    ASSERT_NE(std::ferror(file), 0);
    EXPECT_FALSE(readerGone(file));
    std::fclose(file);
}

TEST_F(WindowsDoorTest, ATraceFileThatCannotBeHadSaysWhyAndLeavesNothingOpen) {
    const std::string path = testing::ownTempFile("trace.txt");
    struct Case {
        const char* what;
        std::map<std::string, std::vector<int>> failures;
        std::string error;  // empty: the redirect is made
    };
    const Case cases[] = {
        {"no permission", {{"wopen", {EACCES}}}, "cannot open " + path + ": Permission denied"},
        {"descriptors used up", {{"wopen", {EMFILE}}}, "cannot open " + path + ": Too many open files"},
        {"no copy of standard output",
         {{"dup", {EMFILE}}},
         "cannot redirect standard output to " + path + ": Too many open files"},
        {"standard output not moved",
         {{"dup2", {EBADF}}},
         "cannot redirect standard output to " + path + ": Bad file descriptor"},
    };
    const Replaced open(windowsCalls(), &WindowsCalls::wopen, scriptedOpen);
    const Replaced dup(windowsCalls(), &WindowsCalls::dup, scriptedDup);
    const Replaced dup2(windowsCalls(), &WindowsCalls::dup2, scriptedDup2);
    for (const Case& c : cases) {
        g_script.failures = c.failures;
        std::fflush(stdout);
        const int probe = g_system.dup(0);
        g_system.close(probe);
        std::string error;
        EXPECT_EQ(StdoutRedirect::toFile(path, error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        const int probeAfter = g_system.dup(0);
        g_system.close(probeAfter);
        EXPECT_EQ(probeAfter, probe) << c.what << ": a descriptor left open";
    }
}

// A pipe to show the trace on a console through, and a stream for the
// transcript, refused by the system: said, and nothing left open.
TEST_F(WindowsDoorTest, WhatTheChatNeedsBesideTheTraceIsNamedWhenRefused) {
    const Replaced pipe(
        windowsCalls(), &WindowsCalls::pipe, +[](int*, unsigned, int) {
            errno = EMFILE;
            return -1;
        });
    const int freeBefore = lowestFree();
    std::string error;
    EXPECT_EQ(chat::VisibleTrace::start(g_system.dup(2), "CON", error), nullptr);
    EXPECT_EQ(error, "cannot show the trace on CON: Too many open files");
    EXPECT_EQ(lowestFree(), freeBefore);

    const Replaced fdopen(
        windowsCalls(), &WindowsCalls::fdopen, +[](int, const char*) -> std::FILE* {
            errno = ENOMEM;
            return nullptr;
        });
    const std::string path = testing::ownTempFile("trace.txt");
    auto redirect = StdoutRedirect::toFile(path, error);
    ASSERT_NE(redirect, nullptr) << error;
    EXPECT_EQ(redirect->openOriginal(), nullptr);
    redirect->restore();
    EXPECT_EQ(lowestFree(), freeBefore);
}

// Read in pieces, the module's file is read whole; one that cannot be read
// or measured tells nothing, and the loader has the last word.
TEST_F(WindowsDoorTest, AModuleFileIsReadWholeOrLeftToTheLoader) {
    const std::string module = testing::readFile(TALORVEX_MODULE_PATH);
    const Replaced open(windowsCalls(), &WindowsCalls::wopen, scriptedOpen);
    const Replaced read(windowsCalls(), &WindowsCalls::read, scriptedRead);
    const int freeBefore = lowestFree();
    g_script.piece = 100;
    const auto whole = readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->bytes, module.substr(0, kModuleHeaderBytes));
    EXPECT_EQ(whole->size, module.size());
    EXPECT_EQ(lowestFree(), freeBefore) << "the file read is left open";
    g_script.piece = 0;

    // With standard input closed the file opens as descriptor 0, and is
    // read all the same.
    const auto onZero =
        testing::withInputClosed(g_system, [] { return readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes); });
    ASSERT_TRUE(onZero.has_value());
    EXPECT_EQ(onZero->bytes, module.substr(0, kModuleHeaderBytes));

    g_script.piece = 100;
    g_script.failures = {{"read", {0, EIO}}};
    EXPECT_FALSE(readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes).has_value());
    {
        // A file that does not open leaves no descriptor to close: the C
        // runtime takes a close of -1 as an invalid parameter, for which
        // Microsoft's newer runtimes end the program.
        static int closedUnopened;
        closedUnopened = 0;
        const Replaced close(
            windowsCalls(), &WindowsCalls::close, +[](int descriptor) {
                closedUnopened += descriptor < 0 ? 1 : 0;
                return g_system.close(descriptor);
            });
        g_script.failures = {{"wopen", {ENOENT}}};
        EXPECT_FALSE(readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes).has_value());
        EXPECT_EQ(closedUnopened, 0);
    }
    {
        const Replaced length(
            windowsCalls(), &WindowsCalls::filelengthi64, +[](int) { return -1LL; });
        EXPECT_FALSE(readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes).has_value());
    }
    EXPECT_EQ(lowestFree(), freeBefore) << "a file that could not be read is left open";
    g_script.piece = 0;
    // An empty file is measured and read whole: it is known to be empty,
    // not left to the loader.
    const std::string empty = testing::ownTempFile("empty.dll");
    std::fclose(std::fopen(empty.c_str(), "wb"));
    const auto none = readFileStart(empty, kModuleHeaderBytes);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->bytes, "");
    EXPECT_EQ(none->size, 0u);
    // A start that came whole in one read is read no further: a read past
    // what is needed could only fail, and lose a good start.
    g_script.failures = {{"read", {0, EIO}}};
    EXPECT_TRUE(readFileStart(TALORVEX_MODULE_PATH, kModuleHeaderBytes).has_value());
    g_script.failures = {{"read", {EIO}}};
    std::string error;
    EXPECT_NE(LoadedModule::open(TALORVEX_MODULE_PATH, error), nullptr) << error;
}

// The program's path as the system gives it, into a buffer that grows until
// it holds the whole path: Windows' paths may be far longer than MAX_PATH.
std::wstring g_programPath;
DWORD programPathInto(HMODULE, wchar_t* into, DWORD size) {
    const DWORD length = std::min<DWORD>(size, static_cast<DWORD>(g_programPath.size()));
    std::copy_n(g_programPath.data(), length, into);
    return length;  // as much as fits: the buffer's size when cut
}

TEST_F(WindowsDoorTest, TheProgramsFolderIsFoundWhateverItsPathsLength) {
    const Replaced path(windowsCalls(), &WindowsCalls::GetModuleFileNameW, programPathInto);
    const std::wstring deep = L"C:\\dés 你好\\" + std::wstring(250, L'd') + L"\\";
    struct Case {
        std::wstring path;
        std::string folder;
    };
    const std::string deepFolder = "C:\\d\xc3\xa9s \xe4\xbd\xa0\xe5\xa5\xbd\\" + std::string(250, 'd') + "\\";
    const Case cases[] = {
        {L"C:\\Talorvex\\talorvex-chat.exe", "C:\\Talorvex\\"},
        {deep + L"talorvex-chat.exe", deepFolder},
        {std::wstring(30000, L'd') + L"\\talorvex-chat.exe", std::string(30000, 'd') + "\\"},
        {std::wstring(40000, L'd') + L"\\talorvex-chat.exe", std::string(40000, 'd') + "\\"},  // grown on past 32,768
        {std::wstring(70000, L'd') + L"\\talorvex-chat.exe", ""},  // past every path Windows has
        {L"", ""},                                                 // the system cannot name it
    };
    for (const Case& c : cases) {
        g_programPath = c.path;
        EXPECT_EQ(programFolder(), c.folder) << c.path.size();
    }
}

// The command line as typed, wildcards and all; none at all when the
// runtime cannot hand it over.
TEST_F(WindowsDoorTest, TheArgumentsAreTakenAsTypedOrNotAtAll) {
    static std::vector<wchar_t*> given;
    static wchar_t** handedBack;
    static int result;
    const Replaced arguments(
        windowsCalls(), &WindowsCalls::wgetmainargs,
        +[](int* count, wchar_t*** argv, wchar_t***, int expand, TalorvexStartupInfo*) {
            *count = static_cast<int>(given.size());
            *argv = handedBack;
            return expand != 0 ? -1 : result;
        });
    std::wstring program = L"talorvex-chat.exe";
    std::wstring star = L"*.dll";
    std::wstring name = L"dés";
    given = {program.data(), star.data(), name.data()};
    handedBack = given.data();
    result = 0;
    EXPECT_EQ(programArguments(0, nullptr), (std::vector<std::string>{"*.dll", "d\xc3\xa9s"}));
    result = -1;  // failed, though a list was left
    EXPECT_TRUE(programArguments(0, nullptr).empty());
    result = 0;  // a success that hands back no list
    handedBack = nullptr;
    EXPECT_TRUE(programArguments(0, nullptr).empty());
}

// The loader is given the full path of the file, with the system's own
// dialog boxes held back meanwhile; its refusal is said in the system's
// words, or by number when it has none.
TEST_F(WindowsDoorTest, AModuleIsLoadedByItsFullPathAndARefusalIsWorded) {
    static std::vector<std::string> done;
    done.clear();
    static const std::wstring full = L"C:\\" + std::wstring(400, L'f') + L"\\talorvex.dll";
    const Replaced fullPath(
        windowsCalls(), &WindowsCalls::GetFullPathNameW,
        +[](const wchar_t*, DWORD size, wchar_t* into, wchar_t**) -> DWORD {
            if (size <= full.size()) {
                return static_cast<DWORD>(full.size() + 1);
            }
            std::copy_n(full.c_str(), full.size() + 1, into);
            return static_cast<DWORD>(full.size());
        });
    const Replaced errorMode(
        windowsCalls(), &WindowsCalls::SetErrorMode, +[](UINT mode) -> UINT {
            done.push_back("error mode " + std::to_string(mode));
            g_system.SetLastError(ERROR_SUCCESS);  // as a call of the system may leave it
            return 5;
        });
    const Replaced load(
        windowsCalls(), &WindowsCalls::LoadLibraryExW, +[](const wchar_t* path, HANDLE, DWORD) -> HMODULE {
            done.push_back(std::wstring(path) == full ? "load the full path" : "load another path");
            g_system.SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        });
    EXPECT_EQ(openLibrary("talorvex.dll"), nullptr);
    EXPECT_EQ(done,
              (std::vector<std::string>{"error mode " + std::to_string(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
                                        "load the full path", "error mode 5"}));
    EXPECT_EQ(g_system.GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    const std::string worded = lastLibraryError();
    EXPECT_FALSE(worded.empty());
    EXPECT_FALSE(worded.ends_with("\n") || worded.ends_with(" ")) << worded;
    {
        // A path the system cannot make full is given to the loader as it
        // came.
        const Replaced noFullPath(
            windowsCalls(), &WindowsCalls::GetFullPathNameW,
            +[](const wchar_t*, DWORD, wchar_t*, wchar_t**) -> DWORD { return 0; });
        const Replaced loadAsGiven(
            windowsCalls(), &WindowsCalls::LoadLibraryExW, +[](const wchar_t* path, HANDLE, DWORD) -> HMODULE {
                done.push_back(std::wstring(path) == L"talorvex.dll" ? "load the path given" : "load another path");
                return nullptr;
            });
        done.clear();
        EXPECT_EQ(openLibrary("talorvex.dll"), nullptr);
        ASSERT_EQ(done.size(), 3u);
        EXPECT_EQ(done[1], "load the path given");
    }
    // The system's words, which it gave in memory of its own and takes back,
    // without the line break they end with; words that are all line breaks
    // say nothing, and the error is told by number as where it has none.
    static const wchar_t* words;
    static HLOCAL given;
    static HLOCAL letGo;
    const Replaced systemWords(
        windowsCalls(), &WindowsCalls::FormatMessageW,
        +[](DWORD, const void*, DWORD, DWORD, wchar_t* into, DWORD, va_list*) -> DWORD {
            const std::size_t length = std::wcslen(words);
            auto* text = static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, (length + 1) * sizeof(wchar_t)));
            std::copy_n(words, length + 1, text);
            *reinterpret_cast<wchar_t**>(into) = text;
            given = text;
            return static_cast<DWORD>(length);
        });
    const Replaced takenBack(
        windowsCalls(), &WindowsCalls::LocalFree, +[](HLOCAL memory) {
            letGo = memory;
            return g_system.LocalFree(memory);
        });
    struct Case {
        const wchar_t* words;
        std::string reason;
    };
    for (const Case& c : {Case{L"Not a valid application. \r\n", "Not a valid application."}, Case{L"?", "?"},
                          Case{L"\r\n", "error " + std::to_string(ERROR_BAD_EXE_FORMAT)}}) {
        words = c.words;
        letGo = nullptr;
        g_system.SetLastError(ERROR_BAD_EXE_FORMAT);
        EXPECT_EQ(lastLibraryError(), c.reason);
        EXPECT_EQ(letGo, given);
    }
    const Replaced noWords(
        windowsCalls(), &WindowsCalls::FormatMessageW,
        +[](DWORD, const void*, DWORD, DWORD, wchar_t*, DWORD, va_list*) -> DWORD { return 0; });
    g_system.SetLastError(ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(lastLibraryError(), "error " + std::to_string(ERROR_BAD_EXE_FORMAT));
}

// The system itself is told to show no dialog box while a module loads,
// and is told as before once it has.
UINT g_modeDuringTheLoad;
TEST_F(WindowsDoorTest, TheSystemShowsNoDialogWhileAModuleLoads) {
    const Replaced load(
        windowsCalls(), &WindowsCalls::LoadLibraryExW, +[](const wchar_t*, HANDLE, DWORD) -> HMODULE {
            g_modeDuringTheLoad = GetErrorMode();
            g_system.SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        });
    const UINT kept = SetErrorMode(0);  // dialogs shown, as a process may start
    EXPECT_EQ(openLibrary("talorvex.dll"), nullptr);
    const UINT after = SetErrorMode(kept);
    EXPECT_EQ(g_modeDuringTheLoad & (SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX),
              static_cast<UINT>(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
    EXPECT_EQ(after, 0u);
}

// A module closed is gone from the process: the system unloads it.
TEST_F(WindowsDoorTest, AModuleClosedIsUnloaded) {
    void* library = openLibrary(TALORVEX_MODULE_PATH);
    ASSERT_NE(library, nullptr) << lastLibraryError();
    EXPECT_NE(GetModuleHandleW(L"talorvex.dll"), nullptr);
    closeLibrary(library);
    EXPECT_EQ(GetModuleHandleW(L"talorvex.dll"), nullptr);
}

TEST_F(WindowsDoorTest, WhatTheConsoleCannotTellIsUnknown) {
    static BOOL answers;
    const Replaced screen(
        windowsCalls(), &WindowsCalls::GetConsoleScreenBufferInfo, +[](HANDLE, CONSOLE_SCREEN_BUFFER_INFO* info) {
            info->srWindow.Left = 10;
            info->srWindow.Right = 109;
            return answers;
        });
    answers = TRUE;
    EXPECT_EQ(terminalColumns(stdout), 100);
    answers = FALSE;
    EXPECT_EQ(terminalColumns(stdout), 0);

    static DWORD setTo;
    static BOOL setAnswers;
    const Replaced getMode(
        windowsCalls(), &WindowsCalls::GetConsoleMode, +[](HANDLE, DWORD* asked) {
            *asked = ENABLE_PROCESSED_OUTPUT;
            return answers;
        });
    const Replaced setMode(
        windowsCalls(), &WindowsCalls::SetConsoleMode, +[](HANDLE, DWORD given) {
            setTo = given;
            return setAnswers;
        });
    answers = TRUE;
    setAnswers = TRUE;
    EXPECT_TRUE(enableTerminalCodes(stdout));
    EXPECT_EQ(setTo, static_cast<DWORD>(ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    setAnswers = FALSE;
    EXPECT_FALSE(enableTerminalCodes(stdout));
    answers = FALSE;
    setAnswers = TRUE;
    EXPECT_FALSE(enableTerminalCodes(stdout));
}

// A line read from the console in pieces, the last one short; a read broken
// off by Ctrl-C drops the line; any other failure is said in the system's
// words.
std::u16string g_typed;
TEST_F(WindowsDoorTest, AConsoleLineIsReadWholeDroppedOrItsFailureWorded) {
    static DWORD failWith;
    const Replaced read(
        windowsCalls(), &WindowsCalls::ReadConsoleW,
        +[](HANDLE, void* into, DWORD length, DWORD* count, CONSOLE_READCONSOLE_CONTROL*) -> BOOL {
            // A console with nothing typed left fails a read.
            if (failWith != 0 || g_typed.empty()) {
                g_system.SetLastError(failWith != 0 ? failWith : ERROR_INVALID_HANDLE);
                return FALSE;
            }
            const DWORD taken = std::min<DWORD>(length, static_cast<DWORD>(g_typed.size()));
            std::copy_n(g_typed.data(), taken, static_cast<char16_t*>(into));
            g_typed.erase(0, taken);
            *count = taken;
            return TRUE;
        });
    std::string line;
    std::string failure;
    failWith = 0;
    g_typed = std::u16string(5000, u'ж') + u"\r\n";
    EXPECT_EQ(readConsoleLine(line, failure), ConsoleRead::Line);
    EXPECT_EQ(line.size(), 10000u);
    EXPECT_EQ(failure, "");
    // A line that fills the piece exactly ends with it: a further read
    // would wait for the next line.
    g_typed = std::u16string(4094, u'ж') + u"\r\n";
    EXPECT_EQ(readConsoleLine(line, failure), ConsoleRead::Line);
    EXPECT_EQ(line.size(), 8188u);
    // A read that comes back short of what was asked, with no line break,
    // was cut by Ctrl-C: the line is dropped, and no read follows it.
    g_typed = u"abc";
    EXPECT_EQ(readConsoleLine(line, failure), ConsoleRead::Dropped);
    EXPECT_EQ(failure, "");
    failWith = ERROR_OPERATION_ABORTED;
    EXPECT_EQ(readConsoleLine(line, failure), ConsoleRead::Dropped);
    failWith = ERROR_INVALID_HANDLE;
    line = "kept";
    EXPECT_EQ(readConsoleLine(line, failure), ConsoleRead::Failed);
    EXPECT_EQ(line, "kept");  // the reason is no line
    EXPECT_FALSE(failure.empty());
}

// Files told apart by what the system knows of them, each looked at and
// let go: a handle opened after asking takes the place one opened before
// it had, where one left open would hold it.
TEST_F(WindowsDoorTest, AFileIsTheSameOnlyAsItselfAndLeftClosed) {
    const std::string one = testing::ownTempFile("one.txt");
    const std::string other = testing::ownTempFile("other.txt");
    std::ofstream(one) << "one";
    std::ofstream(other) << "other";
    const auto openAndClose = [&] {
        const HANDLE file =
            CreateFileA(one.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        CloseHandle(file);
        return file;
    };
    const HANDLE before = openAndClose();
    EXPECT_TRUE(sameFile(one, one));
    EXPECT_FALSE(sameFile(one, other));
    {
        // A file that is not there leaves no handle to let go: the system's
        // "invalid handle" is also the process's own.
        static int invalidLetGo;
        invalidLetGo = 0;
        const Replaced close(
            windowsCalls(), &WindowsCalls::CloseHandle, +[](HANDLE handle) {
                invalidLetGo += handle == INVALID_HANDLE_VALUE ? 1 : 0;
                return CloseHandle(handle);
            });
        EXPECT_FALSE(sameFile(one, one + ".missing"));
        EXPECT_EQ(invalidLetGo, 0);
    }
    // Two files still to be made are not one: neither has been told apart.
    EXPECT_FALSE(sameFile(one + ".missing", other + ".missing"));
    EXPECT_EQ(openAndClose(), before);
    // A file that another program holds open, sharing it with none, is
    // still told apart: looking at what it is reads none of it.
    const HANDLE held = CreateFileA(other.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(sameFile(other, other));
    EXPECT_FALSE(sameFile(one, other));
    CloseHandle(held);
}

// A file is told apart by its volume and its index there, the index's
// high half as much as its low: files alike in all but one are two. A
// path names what a descriptor has open only when the two are one file.
BY_HANDLE_FILE_INFORMATION identityOf(std::size_t which) {
    constexpr DWORD kVolumeHighLow[][3] = {{1, 2, 3}, {9, 2, 3}, {1, 9, 3}, {1, 2, 9}};
    BY_HANDLE_FILE_INFORMATION info{};
    info.dwVolumeSerialNumber = kVolumeHighLow[which][0];
    info.nFileIndexHigh = kVolumeHighLow[which][1];
    info.nFileIndexLow = kVolumeHighLow[which][2];
    return info;
}
HANDLE identityHandle(std::size_t which) { return reinterpret_cast<HANDLE>(0x100 + which); }
TEST_F(WindowsDoorTest, FilesAreOneOnlyWhereVolumeAndWholeIndexAgree) {
    const Replaced open(
        windowsCalls(), &WindowsCalls::CreateFileW,
        +[](const wchar_t* path, DWORD, DWORD, SECURITY_ATTRIBUTES*, DWORD, DWORD, HANDLE) {
            return identityHandle(std::wcstoul(path, nullptr, 10));
        });
    const Replaced info(
        windowsCalls(), &WindowsCalls::GetFileInformationByHandle, +[](HANDLE file, BY_HANDLE_FILE_INFORMATION* into) {
            *into = identityOf(reinterpret_cast<std::uintptr_t>(file) - 0x100);
            return TRUE;
        });
    const Replaced close(
        windowsCalls(), &WindowsCalls::CloseHandle, +[](HANDLE) { return TRUE; });
    const Replaced descriptor(
        windowsCalls(), &WindowsCalls::get_osfhandle,
        +[](int which) { return reinterpret_cast<std::intptr_t>(identityHandle(static_cast<std::size_t>(which))); });
    EXPECT_TRUE(sameFile("0", "0"));
    EXPECT_TRUE(namesFileOf("0", 0));
    for (const char* other : {"1", "2", "3"}) {
        EXPECT_FALSE(sameFile("0", other)) << other;
        EXPECT_FALSE(namesFileOf("0", std::atoi(other))) << other;
    }
}

// Memory the system gave, such as its words for an error, goes back to it
// through the table: a block large enough that the heap takes it straight
// from the system is no longer held once let go.
TEST_F(WindowsDoorTest, MemoryLetGoIsTheSystemsAgain) {
    constexpr SIZE_T kLarge = SIZE_T{64} << 20;
    const HLOCAL memory = LocalAlloc(LMEM_FIXED, kLarge);
    ASSERT_NE(memory, nullptr);
    const auto state = [memory] {
        MEMORY_BASIC_INFORMATION region{};
        return VirtualQuery(memory, &region, sizeof region) != 0 ? region.State : DWORD{0};
    };
    ASSERT_EQ(state(), static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(windowsCalls().LocalFree(memory), nullptr);
    EXPECT_NE(state(), static_cast<DWORD>(MEM_COMMIT));
}

TEST_F(WindowsDoorTest, TheClockIsTheTables) {
    static const auto kSet = std::chrono::steady_clock::time_point(std::chrono::hours(7));
    const Replaced now(
        windowsCalls(), &WindowsCalls::now, +[] { return kSet; });
    EXPECT_EQ(monotonicNow(), kSet);
}

}  // namespace
}  // namespace talorvex::host
