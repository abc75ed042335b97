// Allocations per draw and per message, then the cost of one hostile
// message, by shape and length: time per message, bytes of trace written,
// and the peak heap while it is handled. Every
// figure should grow at most linearly with the message and the dice it asks
// for. Usage: talorvex_message_cost
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/accepting_host.h"
#include "bench/counting_allocator.h"
#include "dice/message_handler.h"

namespace {

using namespace talorvex;

// A stream that only counts what the trace writes through it.
std::size_t g_traceBytes = 0;

ssize_t countWrite(void*, const char*, std::size_t size) {
    g_traceBytes += size;
    return static_cast<ssize_t>(size);
}

std::FILE* countingStream() {
    static std::FILE* stream = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, countWrite, nullptr, nullptr});
    return stream;
}

std::string repeated(const std::string& piece, std::size_t size) {
    std::string text;
    while (text.size() + piece.size() <= size) {
        text += piece;
    }
    return text;
}

std::string shaped(int shape, std::size_t size) {
    switch (shape) {
    case 0: return repeated("(1000d2147483647)", size);
    case 1: return repeated("(1d1)", size);
    case 2: return "(" + std::string(size - 1, '7');
    case 3: return std::string(size, '(');
    default: {
        std::mt19937 bytes(static_cast<std::uint32_t>(size));
        std::string text = "(";
        while (text.size() < size) {
            const char c = static_cast<char>(bytes() & 0xff);
            text += c == '\0' ? ' ' : c;
        }
        return text;
    }
    }
}

const char* const kShapes[] = {"back-to-back (1000d2147483647)", "back-to-back (1d1)", "digits after (", "( repeated",
                               "random bytes after ("};

// Allocations made by count calls of what, measured by the counting heap.
template <class Work>
double allocationsPer(int count, Work&& what) {
    const std::size_t before = bench::heapCounts().allocations;
    for (int i = 0; i < count; ++i) {
        what();
    }
    return static_cast<double>(bench::heapCounts().allocations - before) / count;
}

}  // namespace

int main() {
    bench::AcceptingHost host;
    DiceRandom random(1);
    {
        const double perDraw = allocationsPer(100000, [&] { random.uniformInt(1, 6); });
        const auto perMessage = [&](const char* message) {
            const TextMessage event{1, kTargetChannel, 0, 5, "alice", "uid", message, 0};
            return allocationsPer(1000, [&] {
                TraceBuffer lines(countingStream());
                handleTextMessage(event, random, host, Trace(lines));
            });
        };
        std::printf("Allocations: %.3f per draw, %.1f per (3d6+4) message, %.1f per (1000d6) message\n\n", perDraw,
                    perMessage("(3d6+4)"), perMessage("(1000d6)"));
    }
    TraceBuffer lines(countingStream());
    const Trace trace(lines);
    std::printf("%-32s %6s %12s %14s %12s %12s %8s\n", "shape", "KiB", "ms/message", "trace bytes", "trace/byte",
                "peak heap", "replies");
    for (int shape = 0; shape < 5; ++shape) {
        for (const std::size_t kib : {1u, 8u, 64u, 1024u}) {
            const std::string message = shaped(shape, kib * 1024);
            const TextMessage event{1, kTargetChannel, 0, 5, "alice", "uid", message.c_str(), 0};

            // One counted run, then as many timed runs as fit in a quarter second.
            lines.flush();
            std::fflush(countingStream());
            g_traceBytes = 0;
            bench::resetHeapPeak();
            const std::size_t liveBefore = bench::heapCounts().liveBytes;
            host.sends = 0;
            handleTextMessage(event, random, host, trace);
            lines.flush();
            std::fflush(countingStream());
            const std::size_t traceBytes = g_traceBytes;
            const long replies = host.sends;
            const std::size_t peakHeap = bench::heapCounts().peakBytes - liveBefore;

            int runs = 0;
            const auto start = std::chrono::steady_clock::now();
            std::chrono::duration<double, std::milli> elapsed{};
            do {
                handleTextMessage(event, random, host, trace);
                ++runs;
                elapsed = std::chrono::steady_clock::now() - start;
            } while (elapsed.count() < 250.0);
            std::printf("%-32s %6zu %12.3f %14zu %12.2f %12zu %8ld\n", kShapes[shape], kib, elapsed.count() / runs,
                        traceBytes, static_cast<double>(traceBytes) / static_cast<double>(message.size()), peakHeap,
                        replies);
        }
    }
    return 0;
}
