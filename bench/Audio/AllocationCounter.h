#pragma once

#include <cstdint>

namespace tamsel::bench {

// Heap allocations made so far by the calling thread (this program replaces operator new to count).
std::uint64_t allocationsOnThisThread();
// Heap allocations made so far by every thread.
std::uint64_t allocationsInProcess();

} // namespace tamsel::bench
