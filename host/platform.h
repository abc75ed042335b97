// What a host of the module does differently on Linux and on Windows: where
// the module is, what a terminal is and how wide, the null device, pipes,
// and Ctrl-C.
#pragma once

#include <cstdio>
#include <string>

namespace talorvex::host {

// The module's file name on this system: talorvex.so or talorvex.dll.
extern const char* const kModuleFileName;
// Where output goes to be thrown away: /dev/null or NUL.
extern const char* const kNullDevice;

// The folder of this program, ending in a separator; empty if unknown.
std::string programFolder();

// True when the stream is a terminal (a console on Windows).
bool isTerminal(std::FILE* stream);
bool isTerminalDescriptor(int descriptor);

// Opens a file for writing, created or emptied: a descriptor, or -1 with
// the reason in errno.
int openForWriting(const std::string& path);

// A reader that has gone away (a pipe into `head` or a killed `tee`) makes
// writes fail with a reason the program can report, instead of ending it
// without a word.
void reportBrokenPipes();

// When the stream is a pipe, waits (a moment at most) until its reader has
// taken what was written: a prompt on the terminal then comes after the
// transcript lines that a `tee` on the other end shows.
void waitUntilPipeRead(std::FILE* stream);

// Lets the terminal show the host's bold and colour codes; false if it
// cannot (an old Windows console).
bool enableTerminalCodes(std::FILE* stream);

// The terminal's width in columns, if the stream is one; 0 if unknown.
int terminalColumns(std::FILE* stream);

// Streams carry bytes as written: no line-break translation on Windows, so
// the chat, the trace and what the module writes come out alike everywhere.
void useBinaryMode(std::FILE* stream);

// Ctrl-C calls the handler instead of ending the program. The handler may
// only set a flag.
void catchInterrupts(void (*handler)(int));

}  // namespace talorvex::host
