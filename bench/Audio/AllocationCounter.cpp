/*
 * Replaces the global operator new and delete with malloc and free, counting each call to this
 * operator new per thread and process-wide.
 */
#include "bench/Audio/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t threadAllocations = 0;
std::atomic<std::uint64_t> processAllocations{0};

} // namespace

namespace tamsel::bench {

std::uint64_t allocationsOnThisThread() {
    return threadAllocations;
}
std::uint64_t allocationsInProcess() {
    return processAllocations.load(std::memory_order_relaxed);
}

} // namespace tamsel::bench

void* operator new(std::size_t size) {
    ++threadAllocations;
    processAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for exhausted memory here, so an empty request
    // asks for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
