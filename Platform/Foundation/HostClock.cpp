/*
 * Reads either system clock through one helper that folds seconds and nanoseconds into a single
 * count: 2 s and 5 ns give 2000000005.
 */
#include "Platform/Foundation/HostClock.h"

#include <ctime>

namespace platform {
namespace {

std::uint64_t readClock(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ull +
           static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace

std::uint64_t HostClock::absoluteNanoseconds() {
    return readClock(CLOCK_MONOTONIC);
}
std::uint64_t HostClock::continuousNanoseconds() {
    return readClock(CLOCK_BOOTTIME);
}

} // namespace platform
