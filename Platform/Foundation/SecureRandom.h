#pragma once

#include <cstdint>

namespace platform {

// Eight bytes from the kernel's random source (getrandom(2)), as a seed no caller chose. Throws Error
// when the source cannot be read.
std::uint64_t secureRandomUInt64();

// Eight bytes from a generator of the calling thread, seeded once from the kernel's random source: for
// the many draws (identifiers, noise) where a system call per value would cost too much. Throws Error
// when the first draw of a thread cannot be seeded.
std::uint64_t systemRandomUInt64();

} // namespace platform
