/*
 * Counts every allocation made through global new and new[] and tracks the live and peak heap,
 * measured in the blocks' usable sizes; heapCounts reads all three counters and resetHeapPeak
 * restarts the peak from the bytes live now.
 */
#include "bench/counting_allocator.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_allocations{0};
std::atomic<std::size_t> g_liveBytes{0};
std::atomic<std::size_t> g_peakBytes{0};

void* allocate(std::size_t size) {
    // A zero-byte request still gets a distinct, non-null block.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // Live bytes add the usable size, which can exceed size; release subtracts the same figure, so
    // the two stay balanced.
    const std::size_t live =
        g_liveBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
    std::size_t peak = g_peakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, and the loop ends once the stored peak is at least live.
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return block;
}

void release(void* block) {
    if (block != nullptr) {
        g_liveBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
        std::free(block);
    }
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

namespace talorvex::bench {

HeapCounts heapCounts() { return {g_allocations.load(), g_liveBytes.load(), g_peakBytes.load()}; }

void resetHeapPeak() { g_peakBytes.store(g_liveBytes.load()); }

}  // namespace talorvex::bench
