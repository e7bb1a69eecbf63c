#pragma once

#include <cstdint>

namespace platform {

// How urgent asynchronous work is, for callers that state it. Threads here all run at the normal
// priority: the value is carried, not acted on.
enum class TaskPriority : std::uint8_t {
    background = 9,
    low = 17,
    medium = 21,
    high = 25,
    utility = low,
    userInitiated = high,
};

} // namespace platform
