#pragma once

#include <chrono>
#include <functional>

namespace tamsel::testing {

// Waits, polling every 50 ms, until `done` holds; false when `patience` runs out first.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds patience = std::chrono::milliseconds(15000));

} // namespace tamsel::testing
