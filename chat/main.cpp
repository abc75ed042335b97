// talorvex-chat: a terminal stand-in for the voice-chat client. It loads the
// module, hands it a function table and lets a person chat with it.
#include <cerrno>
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
#include "chat/platform.h"
#include "chat/session.h"
#include "chat/stdout_redirect.h"

namespace {

using namespace talorvex::chat;

int fail(const std::string& message, int status) {
    std::fprintf(stderr, "talorvex-chat: %s\n", message.c_str());
    return status;
}

// A path as the user gave it: a bare file name means the file in the
// current folder, not one on the system's library search path.
std::string modulePathFrom(const std::string& given) {
    if (given.empty()) {
        // Beside this program, where the build and a user's download put it.
        return programFolder() + kModuleFileName;
    }
    return given.find_first_of("/\\") == std::string::npos ? "./" + given : given;
}

// What went wrong writing a stream, once flushed; empty if nothing.
std::string writeProblem(std::FILE* stream) {
    if (std::fflush(stream) == 0 && std::ferror(stream) == 0) {
        return "";
    }
    return std::strerror(errno != 0 ? errno : EIO);
}

volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl-C stops a statistics run instead of the program; while a line is
// typed, the line editor takes it as a key of its own.
extern "C" void noteInterrupt(int) { g_interrupted = 1; }

}  // namespace

int main(int argc, char** argv) {
    useBinaryMode(stderr);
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
    const bool terminalOut = isTerminal(stdout);
    const bool terminalIn = isTerminal(stdin);
    // The module traces to standard output. The chat keeps the terminal for
    // itself and sends the trace to the file asked for, or nowhere.
    const std::string tracePath = options->traceFile.empty() ? kNullDevice : options->traceFile;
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
        catchInterrupts(noteInterrupt);
    }
    const bool render = terminalOut && !options->raw && enableTerminalCodes(chat);

    ChatSession session(module->exports(), chat, render, &g_interrupted);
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
