// talorvex-chat: a terminal stand-in for the voice-chat client. It loads the
// module, hands it a function table and lets a person chat with it.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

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

    const std::string modulePath = options->modulePath.empty() ? defaultModulePath() : options->modulePath;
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

    ChatSession session(module->exports(), chat, terminalOut && !options->raw);
    session.start();
    int status = 0;
    if (options->stats) {
        status = session.runStats(*options->stats) ? 0 : 1;
    } else {
        std::string line;
        while (true) {
            if (terminalIn) {
                std::fputs(session.prompt().c_str(), chat);
                std::fflush(chat);
            }
            if (!std::getline(std::cin, line) || !session.handleLine(line, !terminalIn)) {
                break;
            }
        }
    }
    session.finish();
    std::fflush(stdout);
    std::fclose(chat);
    return status;
}
