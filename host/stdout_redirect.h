// Standard output and where it goes: the one place that moves descriptor 1.
// The module writes its trace to the process's standard output; a host that
// wants the terminal for itself (the terminal host), a test that reads the
// trace back and a benchmark that throws it away all divert it here, and a
// host that leaves the trace out for a while (the terminal host's /stats)
// pauses it here.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace talorvex::host {

// A file open for standard output to be sent to.
struct OutputFile {
    int descriptor = -1;
    // The file is already the program's standard output or error: what
    // standard output carries is written through that output, in order with
    // what the program writes there.
    bool shared = false;
};

// Opens the file at path for standard output. A file that is already the
// program's standard output or error, however it is named (/dev/stdout,
// /dev/fd/2, a second path to the same file), is that output as it stands:
// never emptied, and written where that output writes next. Any other file
// is created, or emptied. Descriptor -1, with the system's reason in error,
// when it cannot be opened.
OutputFile openOutputFile(const std::string& path, std::string& error);

// How standard output is buffered, for the file it will be sent to: a
// terminal a line at a time; a file the program's other output goes to as
// well not at all, so that each goes out in the order it was written;
// anything else a large buffer at a time. The C library allows this only
// before anything is written to standard output, so a program decides it
// once, at start-up; a redirect keeps the buffering as it finds it.
void bufferStandardOutputFor(const OutputFile& destination);

class StdoutRedirect {
public:
    // Standard output goes to the file at path (opened as openOutputFile
    // does) until the redirect is restored or destroyed. Null, with the
    // system's reason in error, when the file cannot be opened.
    static std::unique_ptr<StdoutRedirect> toFile(const std::string& path, std::string& error);
    // The same for a file already open; the redirect takes the descriptor
    // over (it is closed on every path).
    static std::unique_ptr<StdoutRedirect> toOutput(const OutputFile& target, const std::string& name,
                                                    std::string& error);
    static std::unique_ptr<StdoutRedirect> toDescriptor(int target, const std::string& name, std::string& error) {
        return toOutput({target, false}, name, error);
    }
    ~StdoutRedirect() { restore(); }
    StdoutRedirect(const StdoutRedirect&) = delete;
    StdoutRedirect& operator=(const StdoutRedirect&) = delete;

    // A new stream on the standard output as it was before the redirect;
    // the caller closes it. Line-buffered, or unbuffered when the redirect's
    // file is that output too: the two streams then reach it in the order
    // they are written.
    std::FILE* openOriginal() const;

    // Standard output goes to the null device until resume(), what was
    // written so far first to where it went. False, and nothing changed,
    // when that cannot be done. Pausing twice is pausing once.
    bool pause();
    // Standard output goes where it went before the pause, if paused.
    void resume();

    // Bytes written on standard output where it now goes, after what the
    // stream holds; false when they cannot be written.
    bool writeThrough(std::string_view bytes);

    // Puts standard output back; what was written so far is flushed first.
    void restore();

private:
    StdoutRedirect(int saved, bool shared) : saved_(saved), shared_(shared) {}

    int saved_;        // the original standard output; -1 once restored
    bool shared_;      // the redirect's file is the original output too
    int paused_ = -1;  // where standard output went before a pause; -1 when not paused
};

}  // namespace talorvex::host
