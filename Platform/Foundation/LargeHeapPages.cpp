#include "Platform/Foundation/LargeHeapPages.h"

#include <cstdint>
#include <cstdlib>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int reserveBytes = 64 << 20;
// The allocator's own ceiling for this threshold, which it no longer raises by itself once the pad is set.
constexpr int largestHeapBlock = 32 << 20;
constexpr std::uintptr_t largePageBytes = std::uintptr_t{2} << 20;
// More than the few hundred KiB the heap holds at the start, so that asking for it makes the heap grow.
constexpr std::size_t growingBlock = std::size_t{1} << 20;

} // namespace

bool reserveHeapInLargePages() {
    if (mallopt(M_MMAP_THRESHOLD, largestHeapBlock) == 0 || mallopt(M_TOP_PAD, reserveBytes) == 0) {
        return false;
    }
    void* const before = sbrk(0);
    // Volatile: the compiler drops an allocation that nothing reads, and with it the growth.
    void* volatile block = std::malloc(growingBlock);
    std::free(block);
    void* const after = sbrk(0);
    if (before == reinterpret_cast<void*>(-1) || after == reinterpret_cast<void*>(-1)) {
        return false;
    }
    const std::uintptr_t start =
        (reinterpret_cast<std::uintptr_t>(before) + largePageBytes - 1) & ~(largePageBytes - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(after);
    if (end <= start) {
        return false;
    }
    return madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0;
}

} // namespace platform
