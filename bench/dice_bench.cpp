// Where the time of a roll goes. Each case runs beside its floor, the least
// work that any dice roller doing the same job must do, and the program ends
// with a table of each figure and its ratio to that floor, both measured in
// this run: the machines are shared, so ratios are what to compare.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "bench/accepting_host.h"
#include "dice/message_handler.h"
#include "dice/roll.h"
#include "dice/scanner.h"
#include "host/module_loader.h"
#include "host/platform.h"
#include "host/stdout_redirect.h"

namespace {

using namespace talorvex;
using namespace std::string_view_literals;

constexpr int kDice = 1000;

// ---- 1 and 2: the generator

template <class Generator>
void wordLoop(benchmark::State& state, Generator&& next) {
    for (auto _ : state) {
        std::uint32_t mixed = 0;
        for (int i = 0; i < kDice; ++i) {
            mixed ^= static_cast<std::uint32_t>(next());
        }
        benchmark::DoNotOptimize(mixed);
    }
    state.SetItemsProcessed(state.iterations() * kDice);
}

void BM_Floor_Mt19937Word(benchmark::State& state) {
    std::mt19937 reference(5489u);
    wordLoop(state, reference);
}
BENCHMARK(BM_Floor_Mt19937Word);

void BM_NextWord(benchmark::State& state) {
    DiceRandom random(5489u);
    wordLoop(state, [&] { return random.nextWord(); });
}
BENCHMARK(BM_NextWord);

void BM_UniformInt1to6(benchmark::State& state) {
    DiceRandom random(5489u);
    for (auto _ : state) {
        std::int32_t sum = 0;
        for (int i = 0; i < kDice; ++i) {
            sum += random.uniformInt(1, 6);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kDice);
}
BENCHMARK(BM_UniformInt1to6);

// ---- 3 and 4: rolling (1000d6) and writing its reply

// The least a roller must do per die: one word, its face as text, and the
// markup around it.
void BM_Floor_RollAndReply(benchmark::State& state) {
    std::mt19937 reference(1);
    std::string reply;
    for (auto _ : state) {
        reply.clear();
        reply += "[B]{1000D6}[/B] = ["sv;
        std::int64_t sum = 0;
        char buff[24];
        for (int i = 0; i < kDice; ++i) {
            const int face = static_cast<int>(static_cast<double>(reference()) * 0x1p-32 * 6.0) + 1;
            sum += face;
            if (i != 0) {
                reply += ", "sv;
            }
            const bool marked = face == 1 || face == 6;
            if (marked) {
                reply += face == 1 ? "[COLOR=#ff0000][B]"sv : "[COLOR=#00AA00][B]"sv;
            }
            reply.append(buff, std::to_chars(buff, buff + sizeof buff, face).ptr);
            if (marked) {
                reply += "[/B][/COLOR]"sv;
            }
        }
        reply += "] = "sv;
        reply.append(buff, std::to_chars(buff, buff + sizeof buff, sum).ptr);
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations() * kDice);
}
BENCHMARK(BM_Floor_RollAndReply);

void rollAndReply(benchmark::State& state, const Trace& trace) {
    DiceRandom random(1);
    const DiceCommand command = scanDiceCommand("(1000d6)", Trace()).command;
    for (auto _ : state) {
        const RollResult result = rollDice(command, random, trace);
        const std::string reply = formatReply(command, result, trace);
        benchmark::DoNotOptimize(reply.data());
    }
    state.SetItemsProcessed(state.iterations() * kDice);
}

void BM_RollAndReply_NoTrace(benchmark::State& state) { rollAndReply(state, Trace()); }
BENCHMARK(BM_RollAndReply_NoTrace);

// ---- 4 and 5: whole channel messages through the export, trace and all

extern "C" unsigned int acceptText(std::uint64_t, const char*, std::uint64_t, const char*) { return 0; }

// The built module, loaded as a client loads it, answering one channel
// message over and over; its trace goes to standard output (/dev/null here).
void channelMessageExport(benchmark::State& state, const char* message, int itemsPerMessage) {
    std::string error;
    const auto loaded = host::LoadedModule::open(TALORVEX_MODULE_PATH, error);
    if (!loaded) {
        state.SkipWithError(error.c_str());
        return;
    }
    const host::PluginExports& module = loaded->exports();
    HostFunctions table{};
    table.hostSendChannelText = acceptText;
    module.setFunctionPointers(table);
    for (auto _ : state) {
        benchmark::DoNotOptimize(module.onTextMessageEvent(1, 2, 0, 5, "alice", "uid", message, 0));
    }
    state.SetItemsProcessed(state.iterations() * itemsPerMessage);
}

void BM_Roll1000d6_Export(benchmark::State& state) { channelMessageExport(state, "(1000d6)", kDice); }
BENCHMARK(BM_Roll1000d6_Export);

void BM_ChannelMessage_Export(benchmark::State& state) { channelMessageExport(state, "(3d6+4)", 1); }
BENCHMARK(BM_ChannelMessage_Export);

// What a lean dice roller does for "3d6+4" without any trace: read the
// notation, roll with the standard library, and write its result text.
void BM_Floor_PeerRoller3d6plus4(benchmark::State& state) {
    std::mt19937 engine(1);
    std::string text;
    const std::string_view notation = "3d6+4";
    for (auto _ : state) {
        int count = 0;
        int sides = 0;
        int modifier = 0;
        const char* at = std::from_chars(notation.data(), notation.data() + notation.size(), count).ptr;
        at = std::from_chars(at + 1, notation.data() + notation.size(), sides).ptr;
        std::from_chars(at + 1, notation.data() + notation.size(), modifier);
        std::uniform_int_distribution<int> die(1, sides);
        text.assign(notation);
        text += ": ["sv;
        int sum = 0;
        char buff[16];
        for (int i = 0; i < count; ++i) {
            const int face = die(engine);
            sum += face;
            if (i != 0) {
                text += ", "sv;
            }
            text.append(buff, std::to_chars(buff, buff + sizeof buff, face).ptr);
        }
        text += "] + "sv;
        text.append(buff, std::to_chars(buff, buff + sizeof buff, modifier).ptr);
        text += " = "sv;
        text.append(buff, std::to_chars(buff, buff + sizeof buff, sum + modifier).ptr);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Floor_PeerRoller3d6plus4);

using bench::AcceptingHost;

void BM_ChannelMessage_NoTrace(benchmark::State& state) {
    DiceRandom random(1);
    AcceptingHost host;
    const TextMessage event{1, kTargetChannel, 0, 5, "alice", "uid", "(3d6+4)", 0};
    for (auto _ : state) {
        handleTextMessage(event, random, host, Trace());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChannelMessage_NoTrace);

// ---- reporting

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    std::map<std::string, double> nanosecondsPerItem;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && items != run.counters.end()) {
                nanosecondsPerItem[run.benchmark_name()] = 1e9 / items->second.value;
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The module writes its trace to standard output; it goes to the null
    // device while the benchmarks run, and the report comes after.
    const bool terminal = host::isTerminal(stdout);
    std::string error;
    const int nullDevice = host::openForWriting(host::kNullDevice);
    if (nullDevice < 0) {
        std::fprintf(stderr, "talorvex_bench: cannot open %s: %s\n", host::kNullDevice, std::strerror(errno));
        return 1;
    }
    // Thrown away a buffer at a time, as the terminal host throws it away:
    // the trace's cost is measured, not a system call per line.
    host::bufferStandardOutputFor({nullDevice, false});
    auto discard = host::StdoutRedirect::toDescriptor(nullDevice, host::kNullDevice, error);
    if (!discard) {
        std::fprintf(stderr, "talorvex_bench: %s\n", error.c_str());
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    // Colour only for a terminal: a run kept in a file should read as text.
    CollectingReporter reporter(terminal ? CollectingReporter::OO_ColorTabular : CollectingReporter::OO_Tabular);
    std::ostringstream report;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&report);
    benchmark::RunSpecifiedBenchmarks(&reporter);

    discard->restore();
    std::cout << report.str();

    auto& ns = reporter.nanosecondsPerItem;
    const auto row = [&](const char* what, const std::string& name, const std::string& floor, const char* goal) {
        if (ns.count(name) == 0 || ns.count(floor) == 0) {
            return;
        }
        std::printf("%-46s %9.2f ns  floor %9.2f ns  ratio %5.2f  %s\n", what, ns[name], ns[floor],
                    ns[name] / ns[floor], goal);
    };
    std::printf("\nPer item, against its floor in this run:\n");
    row("1. nextWord vs std::mt19937 (per word)", "BM_NextWord", "BM_Floor_Mt19937Word", "goal <= 1.0");
    row("2. uniformInt(1, 6) vs one word (per draw)", "BM_UniformInt1to6", "BM_Floor_Mt19937Word", "");
    row("3. (1000d6) roll + reply, no trace (per die)", "BM_RollAndReply_NoTrace", "BM_Floor_RollAndReply",
        "goal <= 1.5");
    row("4. (1000d6) through the export, full trace (per die)", "BM_Roll1000d6_Export", "BM_Floor_RollAndReply",
        "goal <= 1.5");
    row("5. (3d6+4) through the export, full trace", "BM_ChannelMessage_Export", "BM_Floor_PeerRoller3d6plus4",
        "(floor: a lean roller, no trace)");
    if (ns.count("BM_ChannelMessage_Export") != 0 && ns.count("BM_ChannelMessage_NoTrace") != 0) {
        const double whole = ns["BM_ChannelMessage_Export"];
        const double withoutTrace = ns["BM_ChannelMessage_NoTrace"];
        std::printf(
            "   (3d6+4) without the trace, called directly: %.1f ns, so the trace and the export take %.0f%% "
            "of a message\n",
            withoutTrace, 100.0 * (whole - withoutTrace) / whole);
    }
    return 0;
}
