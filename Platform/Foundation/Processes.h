#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::Processes {

// Whether a process with this id exists, by the null signal: one of another user's, which may not be
// signalled, exists too.
bool exists(std::int64_t processIdentifier);

// The path of the process's program file (/proc/<pid>/exe), as UTF-8 with ill-formed bytes replaced;
// nullopt when it cannot be read (no such process, or another user's).
std::optional<std::string> executablePath(std::int64_t processIdentifier);

// When the process started, as the time since boot on the clock that counts suspended time too
// (CLOCK_BOOTTIME, which /proc keeps start times on: ContinuousClock's); nullopt when it cannot be read.
std::optional<std::chrono::nanoseconds> startedSinceBoot(std::int64_t processIdentifier);

} // namespace platform::Processes
