/*
 * Holds one moment in a process-wide atomic and compares process start times with it. A negative
 * value means no moment, which moment() turns into nullopt for startedBefore().
 */
#include "Platform/Accessibility/AccessibilitySwitchedOn.h"

#include <atomic>

#include "Platform/Foundation/Processes.h"

namespace platform {
namespace {

// Nanoseconds since boot; -1 for none.
std::atomic<std::int64_t>& switchedAt() {
    static std::atomic<std::int64_t> moment{-1};
    return moment;
}

} // namespace

void AccessibilitySwitchedOn::record(std::chrono::nanoseconds sinceBoot) {
    switchedAt().store(sinceBoot.count());
}

void AccessibilitySwitchedOn::forget() {
    switchedAt().store(-1);
}

std::optional<std::chrono::nanoseconds> AccessibilitySwitchedOn::moment() {
    // Loaded once, so the test and the result agree even if another thread stores in between.
    const std::int64_t moment = switchedAt().load();
    return moment < 0 ? std::nullopt : std::optional(std::chrono::nanoseconds(moment));
}

bool AccessibilitySwitchedOn::startedBefore(std::int64_t processIdentifier) {
    const std::optional<std::chrono::nanoseconds> switched = moment();
    if (!switched) {
        return false;
    }
    const std::optional<std::chrono::nanoseconds> started = Processes::startedSinceBoot(processIdentifier);
    // The comparison is strict: with the switch at 500 ns, a start at 499 gives true and one at
    // 500 false.
    return started && *started < *switched;
}

} // namespace platform
