#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

// When this process switched the session's accessibility on, where it was off. Applications started
// before then never put their trees on the accessibility bus; browsers among them show their pages only
// once restarted. Thread-safe.
class AccessibilitySwitchedOn {
public:
    AccessibilitySwitchedOn() = delete;

    // The switch happened now; `sinceBoot` is the moment on the continuous clock (ContinuousClock's).
    static void record(std::chrono::nanoseconds sinceBoot);
    // As if it never happened, for tests.
    static void forget();
    // None while this process has not switched it on.
    static std::optional<std::chrono::nanoseconds> moment();
    // Whether the process started before this process switched accessibility on; false when it never
    // did, or the start cannot be read.
    static bool startedBefore(std::int64_t processIdentifier);
};

} // namespace platform
