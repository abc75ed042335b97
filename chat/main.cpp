// talorvex-chat: a terminal stand-in for the voice-chat client. It loads the
// module, hands it a function table and lets a person chat with it.
#include <fcntl.h>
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

// The module traces to standard output. The chat keeps the terminal for
// itself and sends the trace to the file asked for, or nowhere.
std::FILE* divertTrace(const std::string& traceFile, std::string& error) {
    std::fflush(stdout);
    const int chatFd = dup(STDOUT_FILENO);
    const char* target = traceFile.empty() ? "/dev/null" : traceFile.c_str();
    const int traceFd = open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chatFd < 0 || traceFd < 0) {
        error = "cannot open the trace file " + std::string(target);
        return nullptr;
    }
    dup2(traceFd, STDOUT_FILENO);
    close(traceFd);
    std::FILE* chat = fdopen(chatFd, "w");
    if (chat != nullptr) {
        std::setvbuf(chat, nullptr, _IOLBF, 0);
    }
    return chat;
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
    std::FILE* chat = divertTrace(options->traceFile, error);
    if (chat == nullptr) {
        return fail(error, 1);
    }
    auto module = LoadedModule::open(modulePath, error);
    if (!module) {
        return fail(error, 1);
    }

    std::optional<StatsRequest> statsRequest;
    if (!options->stats.empty() && !(statsRequest = parseStatsRequest(options->stats, error))) {
        return fail(error, 2);
    }

    ChatSession session(module->exports(), chat, terminalOut && !options->raw);
    session.start();
    int status = 0;
    if (statsRequest) {
        status = session.runStats(*statsRequest) ? 0 : 1;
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
