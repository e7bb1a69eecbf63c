#pragma once

#include <chrono>
#include <functional>

namespace tamsel::testing {

// Waits, polling every `poll`, until `done` holds; false when `patience` runs out first. Screens and
// processes are polled slowly; in-process state that changes within microseconds, every millisecond.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds patience = std::chrono::milliseconds(15000),
               std::chrono::milliseconds poll = std::chrono::milliseconds(50));

} // namespace tamsel::testing
