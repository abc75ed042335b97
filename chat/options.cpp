/*
 * Turns the command line into Options in one left-to-right pass, stopping at the first problem
 * with its reason in error. Each argument that begins with "-" is first recorded in a set, with -h
 * recorded as --help. Values are taken by the value lambda, which moves the loop past them, so
 * they are never checked as options.
 */
#include "chat/options.h"

#include <set>

#include "chat/stats_request.h"

namespace talorvex::chat {

const char* const kUsage =
    "usage: talorvex-chat [--module PATH] [--trace FILE] [--raw] [--stats COMMAND COUNT]\n"
    "  --module PATH  the module to load (default: talorvex.so, or talorvex.dll on\n"
    "                 Windows, next to this program;\n"
    "                 a name without a folder is a file in the current folder)\n"
    "  --trace FILE   write the module's trace to FILE (default: hidden)\n"
    "  --raw          show the reply markup as text instead of bold and colour\n"
    "  --stats COMMAND COUNT\n"
    "                 roll COMMAND (such as \"(3d6)\") COUNT times, show how fair the\n"
    "                 rolls look, and leave\n"
    "Type a chat message, or /help for the commands.\n";

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
    Options options;
    std::set<std::string> seen;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // insert's second is false for a name already seen, so "-h --help" or a repeated --raw is
        // an error even before any value is checked.
        if (argument.starts_with("-") && !seen.insert(argument == "-h" ? "--help" : argument).second) {
            error = "option " + argument + " is given twice";
            return std::nullopt;
        }
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            // The next argument is taken even if it looks like an option: "--trace --raw" makes
            // "--raw" the trace file name.
            into = arguments[++i];
            if (into.empty()) {
                error = "option " + argument + " needs a value, not an empty one";
                return false;
            }
            return true;
        };
        if (argument == "--module") {
            if (!value(options.modulePath)) {
                return std::nullopt;
            }
        } else if (argument == "--trace") {
            if (!value(options.traceFile)) {
                return std::nullopt;
            }
        } else if (argument == "--stats") {
            std::string command;
            std::string count;
            // Short-circuit: when the command is missing, count is not read, and the message below
            // replaces whatever value wrote.
            if (!value(command) || !value(count)) {
                // The same answer whichever part is missing or empty.
                error = "option --stats needs a dice command and a number of rolls";
                return std::nullopt;
            }
            // The request is stored by the assignment in the condition; an empty result ends
            // parsing, with error as makeStatsRequest leaves it.
            if (!(options.stats = makeStatsRequest(command, count, "--stats", error))) {
                return std::nullopt;
            }
        } else if (argument == "--raw") {
            options.raw = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else {
            // Any argument not starting with "-", a lone "-" included, also ends here.
            error = "unknown option " + argument + " (try --help)";
            return std::nullopt;
        }
    }
    return options;
}

}  // namespace talorvex::chat
