#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "Platform/Log/LogEntry.h"

namespace platform {

// The last `capacity` entries of this process, in memory. Thread safe.
class LogRing {
public:
    explicit LogRing(std::size_t capacity) : capacity_(capacity) {}

    void append(const LogEntry& entry);
    // Oldest first.
    std::vector<LogEntry> entries() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::deque<LogEntry> entries_;
};

} // namespace platform
