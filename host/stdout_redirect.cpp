#include "host/stdout_redirect.h"

#include <cerrno>
#include <cstring>

#include "host/platform.h"

namespace talorvex::host {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

void bufferStandardOutputFor(int destination) {
    if (isTerminalDescriptor(destination)) {
        // Line by line, as a terminal shows a program's output.
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    } else {
        // The module's trace kept in a file or thrown away then costs what
        // a file write costs. Whether it is a terminal is asked of the
        // system, not of the C runtime: Windows' runtime takes the null
        // device for a character device and would write to it byte by byte.
        constexpr std::size_t kBuffer = 64 * 1024;
        std::setvbuf(stdout, nullptr, _IOFBF, kBuffer);
    }
}

std::unique_ptr<StdoutRedirect> StdoutRedirect::toFile(const std::string& path, std::string& error) {
    const int target = openForWriting(path);
    if (target < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return toDescriptor(target, path, error);
}

std::unique_ptr<StdoutRedirect> StdoutRedirect::toDescriptor(int target, const std::string& name, std::string& error) {
    std::fflush(stdout);
    const int saved = duplicateDescriptor(kStandardOutput);
    if (saved < 0 || !duplicateOnto(target, kStandardOutput)) {
        error = "cannot redirect standard output to " + name + ": " + std::strerror(errno);
        closeDescriptor(target);
        if (saved >= 0) {
            closeDescriptor(saved);
        }
        return nullptr;
    }
    closeDescriptor(target);
    // The module shares this process's standard output; its lines reach the
    // file byte for byte.
    useBinaryMode(stdout);
    return std::unique_ptr<StdoutRedirect>(new StdoutRedirect(saved));
}

std::FILE* StdoutRedirect::openOriginal() const {
    const int copy = duplicateDescriptor(saved_ < 0 ? kStandardOutput : saved_);
    std::FILE* stream = copy < 0 ? nullptr : openStream(copy);
    if (stream != nullptr) {
        useBinaryMode(stream);
    } else if (copy >= 0) {
        closeDescriptor(copy);
    }
    return stream;
}

void StdoutRedirect::restore() {
    if (saved_ < 0) {
        return;
    }
    std::fflush(stdout);
    duplicateOnto(saved_, kStandardOutput);
    closeDescriptor(saved_);
    saved_ = -1;
}

}  // namespace talorvex::host
