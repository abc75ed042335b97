#include "host/stdout_redirect.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

#include "host/platform.h"

#if defined(_WIN32)
#include <io.h>
#define TALORVEX_DUP _dup
#define TALORVEX_DUP2 _dup2
#define TALORVEX_CLOSE _close
#define TALORVEX_FDOPEN _fdopen
#else
#include <unistd.h>
#define TALORVEX_DUP dup
#define TALORVEX_DUP2 dup2
#define TALORVEX_CLOSE close
#define TALORVEX_FDOPEN fdopen
#endif

namespace talorvex::host {

namespace {

constexpr int kStandardOutput = 1;

}  // namespace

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
    const int saved = TALORVEX_DUP(kStandardOutput);
    if (saved < 0 || TALORVEX_DUP2(target, kStandardOutput) < 0) {
        error = "cannot redirect standard output to " + name + ": " + std::strerror(errno);
        TALORVEX_CLOSE(target);
        if (saved >= 0) {
            TALORVEX_CLOSE(saved);
        }
        return nullptr;
    }
    TALORVEX_CLOSE(target);
    // The module shares this process's standard output; its lines reach the
    // file byte for byte.
    useBinaryMode(stdout);
    return std::unique_ptr<StdoutRedirect>(new StdoutRedirect(saved));
}

std::FILE* StdoutRedirect::openOriginal() const {
    const int copy = TALORVEX_DUP(saved_ < 0 ? kStandardOutput : saved_);
    std::FILE* stream = copy < 0 ? nullptr : TALORVEX_FDOPEN(copy, "w");
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
        useBinaryMode(stream);
    } else if (copy >= 0) {
        TALORVEX_CLOSE(copy);
    }
    return stream;
}

void StdoutRedirect::restore() {
    if (saved_ < 0) {
        return;
    }
    std::fflush(stdout);
    TALORVEX_DUP2(saved_, kStandardOutput);
    TALORVEX_CLOSE(saved_);
    saved_ = -1;
}

}  // namespace talorvex::host
