// Replaces the global operator new and delete of a benchmark program with
// ones that count allocations and track the live and peak heap in bytes.
#pragma once

#include <cstddef>

namespace talorvex::bench {

struct HeapCounts {
    std::size_t allocations;
    std::size_t liveBytes;
    std::size_t peakBytes;
};

HeapCounts heapCounts();
// Starts a new peak from the bytes live now.
void resetHeapPeak();

}  // namespace talorvex::bench
