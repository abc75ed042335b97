#include "host/stdout_redirect.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/platform.h"

namespace talorvex::host {

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

}  // namespace

OutputFile openOutputFile(const std::string& path, std::string& error) {
    // Opened anew, the program's own output would be emptied under what it
    // holds (`--trace /dev/stdout >>log`), and written from its start over
    // what the program writes there.
    for (const int output : {kStandardOutput, kStandardError}) {
        if (namesFileOf(path, output)) {
            const int copy = duplicateDescriptor(output);
            if (copy < 0) {
                error = "cannot write to " + path + ": " + std::strerror(errno);
            }
            return {copy, true};
        }
    }
    const int opened = openForWriting(path);
    if (opened < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
    }
    return {opened, false};
}

void bufferStandardOutputFor(const OutputFile& destination) {
    if (isTerminalDescriptor(destination.descriptor)) {
        // Line by line, as a terminal shows a program's output.
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    } else if (destination.shared) {
        // The module flushes its own buffer before it calls the host, so
        // its lines reach the file before the host writes what the call
        // makes it write.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    } else {
        // The module's trace kept in a file or thrown away then costs what
        // a file write costs. Whether it is a terminal is asked of the
        // system, not of the C runtime: Windows' runtime takes the null
        // device for a character device and would write to it byte by byte.
        // The buffer is the program's own: given none, glibc keeps to the
        // file's block size (4 KiB), whatever size is asked for.
        static char buffer[64 * 1024];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    }
}

std::unique_ptr<StdoutRedirect> StdoutRedirect::toFile(const std::string& path, std::string& error) {
    const OutputFile target = openOutputFile(path, error);
    if (target.descriptor < 0) {
        return nullptr;
    }
    return toOutput(target, path, error);
}

std::unique_ptr<StdoutRedirect> StdoutRedirect::toOutput(const OutputFile& target, const std::string& name,
                                                         std::string& error) {
    std::fflush(stdout);
    const int saved = duplicateDescriptor(kStandardOutput);
    if (saved < 0 || !duplicateOnto(target.descriptor, kStandardOutput)) {
        error = "cannot redirect standard output to " + name + ": " + std::strerror(errno);
        closeDescriptor(target.descriptor);
        if (saved >= 0) {
            closeDescriptor(saved);
        }
        return nullptr;
    }
    closeDescriptor(target.descriptor);
    // The module shares this process's standard output; its lines reach the
    // file byte for byte.
    useBinaryMode(stdout);
    return std::unique_ptr<StdoutRedirect>(new StdoutRedirect(saved, target.shared));
}

std::FILE* StdoutRedirect::openOriginal() const {
    const int copy = duplicateDescriptor(saved_ < 0 ? kStandardOutput : saved_);
    std::FILE* stream = copy < 0 ? nullptr : openStream(copy);
    if (stream != nullptr) {
        useBinaryMode(stream);
        if (shared_) {
            // Windows' C runtime buffers "line by line" as a whole buffer:
            // the program's lines would come after the module's that
            // followed them.
            std::setvbuf(stream, nullptr, _IONBF, 0);
        }
    } else if (copy >= 0) {
        closeDescriptor(copy);
    }
    return stream;
}

bool StdoutRedirect::pause() {
    if (paused_ >= 0) {
        return true;
    }
    std::fflush(stdout);
    const int nowhere = openForWriting(kNullDevice);
    if (nowhere < 0) {
        return false;
    }
    paused_ = duplicateDescriptor(kStandardOutput);
    if (paused_ >= 0 && !duplicateOnto(nowhere, kStandardOutput)) {
        closeDescriptor(std::exchange(paused_, -1));
    }
    closeDescriptor(nowhere);
    return paused_ >= 0;
}

void StdoutRedirect::resume() {
    if (paused_ < 0) {
        return;
    }
    // What was written during the pause goes where the pause sent it.
    std::fflush(stdout);
    duplicateOnto(paused_, kStandardOutput);
    closeDescriptor(std::exchange(paused_, -1));
}

bool StdoutRedirect::writeThrough(std::string_view bytes) {
    std::fflush(stdout);
    return writeAll(kStandardOutput, bytes);
}

void StdoutRedirect::restore() {
    resume();
    if (saved_ < 0) {
        return;
    }
    std::fflush(stdout);
    duplicateOnto(saved_, kStandardOutput);
    closeDescriptor(std::exchange(saved_, -1));
}

}  // namespace talorvex::host
