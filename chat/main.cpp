// talorvex-chat: a terminal stand-in for the voice-chat client. It loads the
// module, hands it a function table and lets a person chat with it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "chat/conversation.h"
#include "chat/interrupts.h"
#include "chat/line_reader.h"
#include "chat/options.h"
#include "chat/session.h"
#include "chat/trace_pause.h"
#include "chat/visible_text.h"
#include "chat/visible_trace.h"
#include "host/module_loader.h"
#include "host/platform.h"
#include "host/stdout_redirect.h"

namespace {

using namespace talorvex::chat;
using namespace talorvex::host;

// The message may quote what the user gave (a file name can hold any byte
// but the separator) and what the system answered: shown, never obeyed.
void complain(const std::string& message) { writeText(stderr, "talorvex-chat: " + visibleText(message) + "\n"); }

int fail(const std::string& message, int status) {
    complain(message);
    return status;
}

// Whether the descriptor is open; errno says why not.
bool isOpen(int descriptor) {
    if (const int probe = duplicateDescriptor(descriptor); probe >= 0) {
        closeDescriptor(probe);
        return true;
    }
    return false;
}

// Standard input or error closed (`<&-`, `2>&-`): the first file opened
// would take its place, and be read as the input (the chat's own copy of a
// terminal, say) or be written the errors. The null device holds the place,
// opened into the lowest free descriptor, which is that one while those
// below it are open: input ends at once, errors go nowhere.
void holdIfClosed(int descriptor) {
    if (!isOpen(descriptor)) {
        [[maybe_unused]] const int held = openForWriting(kNullDevice);
    }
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

// The module traces to standard output. The chat keeps the terminal for
// itself and sends the trace to the file asked for, or nowhere; a terminal
// asked for gets it with control characters made visible.
struct TraceDestination {
    std::unique_ptr<StdoutRedirect> file;
    std::unique_ptr<VisibleTrace> terminal;

    StdoutRedirect* redirect() const { return terminal ? &terminal->redirect() : file.get(); }
};

TraceDestination sendTraceTo(const std::string& path, std::string& error) {
    TraceDestination destination;
    const std::string name = path.empty() ? std::string(kNullDevice) : path;
    const OutputFile target = openOutputFile(name, error);
    if (target.descriptor < 0) {
        return destination;
    }
    // Nothing has been written to standard output yet, and only now is it
    // known where it goes.
    bufferStandardOutputFor(target);
    if (!path.empty() && isTerminalDescriptor(target.descriptor)) {
        destination.terminal = VisibleTrace::start(target.descriptor, path, error);
    } else {
        destination.file = StdoutRedirect::toOutput(target, name, error);
    }
    return destination;
}

// What a --stats run tells the shell: 130 is a program stopped by Ctrl-C.
int exitStatusOf(StatsOutcome outcome) {
    return outcome == StatsOutcome::Shown ? 0 : outcome == StatsOutcome::Stopped ? 130 : 1;
}

// What went wrong writing a stream, once flushed; empty if nothing.
std::string writeProblem(std::FILE* stream) {
    if (std::fflush(stream) == 0 && std::ferror(stream) == 0) {
        return "";
    }
    return std::strerror(errno != 0 ? errno : EIO);
}

// A transcript or trace that cannot be written ends the session: the person
// would chat on without a record, or without the trace asked for. A reader
// that took all it wanted (`| head -1`) ends it without a word.
bool writesFailed(std::FILE* chatOut, const std::string& tracePath) {
    if (const std::string problem = writeProblem(chatOut); !problem.empty()) {
        if (readerGone(chatOut)) {
            endForGoneReader();
        }
        complain("cannot write the chat: " + problem);
        return true;
    }
    if (const std::string problem = writeProblem(stdout); !problem.empty()) {
        complain("cannot write the trace to " + (tracePath.empty() ? kNullDevice : tracePath) + ": " + problem);
        return true;
    }
    return false;
}

// The session, once the module, the trace and the screen are in place:
// statistics asked for on the command line, or the conversation. The
// program's exit status.
int runSession(ChatSession& session, const ConversationScreen& screen, const Options& options) {
    const auto failed = [&] { return writesFailed(screen.chatOut, options.traceFile); };
    session.start();
    if (failed()) {
        return 1;
    }
    int status = 0;
    if (options.stats) {
        status = exitStatusOf(session.runStats(*options.stats));
    } else {
        const auto reader = makeLineReader(stdin, screen.chatOut, screen.terminalIn, screen.terminalOut);
        const ConversationPartner partner{
            [&] { return session.prompt(); },
            [&](const std::string& line, bool echo) { return session.handleLine(line, echo); }, failed};
        if (!converse(*reader, partner, screen)) {
            return 1;
        }
    }
    session.finish();
    if (failed()) {
        return 1;
    }
    std::fclose(screen.chatOut);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    useBinaryMode(stderr);
    // Piped input is read as bytes: UTF-8 passes whole, and a Ctrl-Z byte
    // is text like any other.
    useBinaryMode(stdin);
    std::string error;
    const auto options = parseOptions(programArguments(argc, argv), error);
    if (!options) {
        return fail(error, 2);
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    holdIfClosed(0);
    // Standard output closed (`>&-`): the first file opened would take its
    // place, and the chat would go there unseen.
    if (!isOpen(1)) {
        return fail("cannot write the chat: " + std::string(std::strerror(errno)), 1);
    }
    holdIfClosed(2);
    // The module first: a trace file is not emptied for a module that does
    // not load.
    const std::string modulePath = modulePathFrom(options->modulePath);
    auto module = LoadedModule::open(modulePath, error);
    if (!module) {
        return fail(error, 1);
    }
    const std::string& tracePath = options->traceFile;
    // --trace where --module was meant: the trace would empty the module
    // the program has just loaded.
    if (!tracePath.empty() && sameFile(tracePath, modulePath)) {
        return fail("cannot keep the trace: " + tracePath + " is the module itself", 1);
    }
    const bool terminalOut = isTerminal(stdout);
    const TraceDestination trace = sendTraceTo(tracePath, error);
    if (trace.redirect() == nullptr) {
        return fail("cannot keep the trace: " + error, 1);
    }
    const ConversationScreen screen{trace.redirect()->openOriginal(), isTerminal(stdin), terminalOut,
                                    trace.terminal.get()};
    if (screen.chatOut == nullptr) {
        return fail("cannot write the chat to standard output", 1);
    }
    reportBrokenPipes();
    catchInterrupts(screen.terminalIn, screen.terminalIn || screen.terminalOut);
    InterruptWatch interrupts;
    TracePause tracePause(*trace.redirect());
    ChatSession session(module->exports(), screen.chatOut,
                        screen.terminalOut && !options->raw && enableTerminalCodes(screen.chatOut), &interrupts,
                        &tracePause);
    return runSession(session, screen, *options);
}
