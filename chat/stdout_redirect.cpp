/*
 * Points standard output at a file while keeping a duplicate of the old descriptor, so the old
 * output can still be reached through openOriginal and put back by restore. stdout is flushed
 * before each switch, so buffered text lands where it was written.
 */
#include "chat/stdout_redirect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talorvex::chat {

std::unique_ptr<StdoutRedirect> StdoutRedirect::toFile(const std::string& path, std::string& error) {
    std::fflush(stdout);
    const int target = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (target < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    // If either call fails, both descriptors are closed and standard output is left as it was.
    const int saved = dup(STDOUT_FILENO);
    if (saved < 0 || dup2(target, STDOUT_FILENO) < 0) {
        error = "cannot redirect standard output to " + path + ": " + std::strerror(errno);
        close(target);
        if (saved >= 0) {
            close(saved);
        }
        return nullptr;
    }
    close(target);
    return std::unique_ptr<StdoutRedirect>(new StdoutRedirect(saved));
}

std::FILE* StdoutRedirect::openOriginal() const {
    // Each call gives a new line-buffered stream over its own duplicate, owned by the caller.
    // After restore, it duplicates the current stdout.
    const int copy = saved_ < 0 ? dup(STDOUT_FILENO) : dup(saved_);
    std::FILE* stream = copy < 0 ? nullptr : fdopen(copy, "w");
    if (stream != nullptr) {
        std::setvbuf(stream, nullptr, _IOLBF, 0);
    } else if (copy >= 0) {
        close(copy);
    }
    return stream;
}

void StdoutRedirect::restore() {
    if (saved_ < 0) {
        return;
    }
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    // Setting -1 makes a second restore do nothing.
    saved_ = -1;
}

}  // namespace talorvex::chat
