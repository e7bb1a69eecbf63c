#pragma once

#include <cstdint>

namespace platform {

// Eight bytes from the kernel's random source (getrandom(2)), as a seed no caller chose. Throws Error
// when the source cannot be read.
std::uint64_t secureRandomUInt64();

} // namespace platform
