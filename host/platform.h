// The one door to the operating system. Everything a host of the module does
// differently on Linux and on Windows is declared here and written twice,
// in platform_posix.cpp and platform_windows.cpp; no other file of ours asks
// which system it is on.
//
// Text crosses this door as UTF-8 both ways. On Windows the implementation
// converts at the door and calls only the wide (UTF-16) functions: paths,
// arguments and console text then work in any script, whatever code page the
// console or the system is set to.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console_line_meaning.h"
#include "host/module_file.h"

namespace talorvex::host {

// --- The program -----------------------------------------------------------

// The module's file name on this system: talorvex.so or talorvex.dll.
extern const char* const kModuleFileName;
// Where output goes to be thrown away: /dev/null or NUL.
extern const char* const kNullDevice;

// The program's arguments after its name, as UTF-8.
std::vector<std::string> programArguments(int argc, char** argv);

// The folder of this program, ending in a separator; empty if unknown.
std::string programFolder();

// --- Files, descriptors and streams ----------------------------------------

// Opens a file for writing, created or emptied: a descriptor, or -1 with
// the reason in errno.
int openForWriting(const std::string& path);
// Whether both paths name one file that exists (through links, or spelled
// differently).
bool sameFile(const std::string& first, const std::string& second);
// Whether path names the file open at the descriptor, the same way.
bool namesFileOf(const std::string& path, int descriptor);
int duplicateDescriptor(int descriptor);
// Makes target refer to what source refers to; false with errno on failure.
bool duplicateOnto(int source, int target);
void closeDescriptor(int descriptor);
// A pipe whose ends carry bytes as written: ends[0] reads, ends[1] writes.
bool makePipe(int ends[2]);
// Up to size bytes; 0 at the end, negative on failure.
long readDescriptor(int descriptor, char* into, std::size_t size);
// All of text, or false when the reader is gone. A console gets it as
// characters: text must not end inside a UTF-8 sequence.
bool writeAll(int descriptor, std::string_view text);
// A stream for writing on the descriptor (taken over), line-buffered where
// the system buffers by lines; null on failure.
std::FILE* openStream(int descriptor);

// Writes text on the stream. A console gets it as characters, whatever its
// code page, and a Windows console gets the host's codes for bold and colour
// as its own colours (console_style.h); anything else gets the bytes. The text is whole (a full line,
// a prompt or a report): it never ends inside a UTF-8 sequence. Where the
// system's streams cannot go by lines (Windows), the text is out of the
// stream's buffer when this returns.
void writeText(std::FILE* stream, std::string_view text);

// Streams carry bytes as written: no line-break translation on Windows, so
// the chat, the trace and what the module writes come out alike everywhere.
void useBinaryMode(std::FILE* stream);

// --- Loading the module ----------------------------------------------------

// The system and processor this program is built for: its modules must be.
ModuleTarget thisProgram();

// The first bytes of a file, up to size, and its size; nothing if it cannot
// be read.
std::optional<FileStart> readFileStart(const std::string& path, std::size_t size);

// Null on failure; lastLibraryError() then says why. A relative path is the
// file in the current folder, never one the system finds elsewhere.
void* openLibrary(const std::string& path);
// The address of an exported plain C function, or null.
void* findSymbol(void* library, const char* name);
void closeLibrary(void* library);
std::string lastLibraryError();

// --- The terminal -----------------------------------------------------------

// True when the stream is a terminal (a console on Windows; the null device
// is none).
bool isTerminal(std::FILE* stream);
bool isTerminalDescriptor(int descriptor);

// The terminal of this program when neither standard output nor standard
// error is one, for the line editor; null when there is none or the system
// has no such thing.
std::FILE* openOwnTerminal();

// Lets the terminal show the host's bold and colour codes; false if it
// cannot (an old Windows console).
bool enableTerminalCodes(std::FILE* stream);

// The terminal's width in columns, if the stream is one; 0 if unknown.
int terminalColumns(std::FILE* stream);

// A reader that has gone away (a pipe into `head` or a killed `tee`) makes
// writes fail, instead of ending the program at once: it may have a
// terminal to put back first.
void reportBrokenPipes();

// Whether writes on the stream, which have failed, found its reader gone.
// On Windows the reason is kept as writeText's write fails, since later
// calls of the C runtime overwrite it.
bool readerGone(std::FILE* stream);

// Ends the program as one whose reader has gone ends, without a word: by
// SIGPIPE on POSIX (141 from a shell's view), with status 141 on Windows,
// which has no such signal.
[[noreturn]] void endForGoneReader();

// When the stream is a pipe, waits (a moment at most) until its reader has
// taken what was written: a prompt on the terminal then comes after the
// transcript lines that a `tee` on the other end shows.
void waitUntilPipeRead(std::FILE* stream);

// The keys of this system's terminal, for the help a person reads.
struct TerminalKeys {
    const char* endInput;  // the key that ends input: "Ctrl-D"
    const char* editing;   // how a line is edited, as lines of help
};
extern const TerminalKeys kTerminalKeys;

// --- The line editor's keys and the terminal's window -------------------------

// What ended a wait for a key.
enum class KeyWait {
    Key,        // a byte came
    Resized,    // the window changed size, during the wait or while the editor drew
    Continued,  // the program went on after a stop from outside (not Ctrl-Z read as a key)
    Ended,      // no more keys: the input ended or cannot be read, or another signal came
};

// From now on a change of the terminal window's size, and the program's
// going on after a stop, are noted; either ends a wait for a key. (A line
// editor that catches these signals while it reads passes them on.)
void watchTheWindow();

// While a line is edited, a change of the window's size is taken only
// during a wait for a key, so the editor never meets a new width halfway
// through drawing its line. Holding forgets what was noted before (a change
// of size, a stop): the editor draws its line afresh as it begins it.
void holdWindowResizes();
void releaseWindowResizes();

// Waits for one byte from the terminal the stream reads, and reads it
// (past the stream's buffer, as a line editor reads keys), while window
// resizes are held. Keys typed during stoppable work come first, without a
// wait. Where a console edits lines itself (Windows) nothing else is noted:
// a wait only reads.
KeyWait waitForKey(std::FILE* terminal, char& byte);

// --- The console's own line editing (Windows) ---------------------------------

// True when standard input is a console that edits lines itself, with its
// own keys and history (Windows); the program then does not edit them.
bool consoleEditsLines();

// One line typed on such a console, as UTF-8 without its line break; a
// Ctrl-C during the read drops that line only, and a line the person ended
// with Enter stands though Ctrl-C follows at once. Failed: failure says why.
ConsoleRead readConsoleLine(std::string& line, std::string& failure);

// --- Ctrl-C and the signals that end the program ------------------------------

// From now on Ctrl-C never ends the program by itself: outside stoppable
// work it belongs to the line being typed (a terminal's editor drops it),
// during such work it stops the work. With input that is not a person's
// (keyboard false), Ctrl-C outside the work ends the program as usual.
// A request to end the program (SIGTERM, SIGHUP) puts the terminal back,
// finishes the line there (onTerminal: the program shows something on a
// terminal) and ends it with 128 + the signal.
void catchInterrupts(bool keyboard, bool onTerminal);

// Work that Ctrl-C may stop begins: a Ctrl-C from before is forgotten. With
// keyboard input on a terminal, Ctrl-C is read as a key while the work runs
// (so no signal reaches the other programs of the terminal's job:
// `talorvex-chat | tee log` keeps its tee).
void beginStoppableWork();
// Whether Ctrl-C has been pressed since the work began. Reading the
// keyboard costs a system call: callers ask at most every few milliseconds.
// The other keys read meanwhile are kept for waitForKey (those before a
// Ctrl-C dropped, as a terminal drops them).
bool stopRequested();
// The work is over: the terminal is as it was.
void endStoppableWork();

// --- Time ---------------------------------------------------------------------

// The monotonic clock that waits and the Ctrl-C watch read; a test may set it.
std::chrono::steady_clock::time_point monotonicNow();

// --- Ctrl-Z -----------------------------------------------------------------

// Ctrl-Z read as a key (by the line editor, or while stoppable work reads
// keys): the program's job stops as a shell user expects, with the terminal
// put back as the program found it meanwhile; after `fg` the terminal is as
// it was before the key. Nothing where the system has no such thing.
void stopForCtrlZ();

// Signals are for the program's main thread: one that stops the program
// (Ctrl-Z) then stops it before the call that sent it returns. A helper
// thread calls this first.
void keepSignalsFromThisThread();

}  // namespace talorvex::host
