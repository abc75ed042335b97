// talorvex-chat: a terminal stand-in for the voice-chat client. It loads the
// module, hands it a function table and lets a person chat with it.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "chat/line_reader.h"
#include "chat/module_loader.h"
#include "chat/options.h"
#include "chat/session.h"
#include "chat/stdout_redirect.h"

namespace {

using namespace talorvex::chat;

std::string defaultModulePath() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return "./talorvex.so";
    }
    std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1) + "talorvex.so";
}

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "talorvex-chat: %s\n", message.c_str());
    return status;
}

// A path as the user gave it: a bare file name means the file in the
// current folder, not one on the system's library search path.
std::string modulePathFrom(const std::string& given) {
    if (given.empty()) {
        return defaultModulePath();
    }
    return given.find('/') == std::string::npos ? "./" + given : given;
}

// What went wrong writing a stream, once flushed; empty if nothing.
std::string writeProblem(std::FILE* stream) {
    if (std::fflush(stream) == 0 && std::ferror(stream) == 0) {
        return "";
    }
    return std::strerror(errno != 0 ? errno : EIO);
}

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void noteInterrupt(int) { g_interrupted = 1; }

// Ctrl-C stops a statistics run instead of the program; while a line is
// typed, the line editor takes it as a key of its own.
void catchInterrupts() {
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        return fail(error, 2);
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    const std::string modulePath = modulePathFrom(options->modulePath);
    const bool terminalOut = isatty(STDOUT_FILENO) != 0;
    const bool terminalIn = isatty(STDIN_FILENO) != 0;
    // The module traces to standard output. The chat keeps the terminal for
    // itself and sends the trace to the file asked for, or nowhere.
    const std::string tracePath = options->traceFile.empty() ? "/dev/null" : options->traceFile;
    const auto trace = StdoutRedirect::toFile(tracePath, error);
    if (!trace) {
        return fail("cannot keep the trace: " + error, 1);
    }
    std::FILE* chat = trace->openOriginal();
    if (chat == nullptr) {
        return fail("cannot write the chat to standard output", 1);
    }
    auto module = LoadedModule::open(modulePath, error);
    if (!module) {
        return fail(error, 1);
    }
    if (terminalIn || terminalOut) {
        catchInterrupts();
    }

    ChatSession session(module->exports(), chat, terminalOut && !options->raw, &g_interrupted);
    // A transcript or trace that cannot be written ends the session: the
    // person would chat on without a record, or without the trace asked for.
    const auto writesFailed = [&] {
        if (const std::string problem = writeProblem(chat); !problem.empty()) {
            fail("cannot write the chat: " + problem, 1);
            return true;
        }
        if (const std::string problem = writeProblem(stdout); !problem.empty()) {
            fail("cannot write the trace to " + tracePath + ": " + problem, 1);
            return true;
        }
        return false;
    };
    session.start();
    if (writesFailed()) {
        return 1;
    }
    int status = 0;
    if (options->stats) {
        status = session.runStats(*options->stats) ? 0 : 1;
    } else {
        const auto reader = makeLineReader(stdin, chat, terminalIn, terminalOut);
        std::string line;
        while (true) {
            g_interrupted = 0;
            const LineReader::Read read = reader->read(session.prompt(), line);
            if (read == LineReader::Read::End) {
                if (terminalIn) {
                    // Ctrl-D: the shell's prompt starts on a line of its own.
                    std::fputs("\n", terminalOut ? chat : stderr);
                }
                break;
            }
            if (read == LineReader::Read::Line && !session.handleLine(line, !reader->typedLinesShown())) {
                break;
            }
            if (writesFailed()) {
                return 1;
            }
        }
    }
    session.finish();
    if (writesFailed()) {
        return 1;
    }
    std::fclose(chat);
    return status;
}
