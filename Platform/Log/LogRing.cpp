/*
 * Keeps the newest entries by dropping the oldest once the ring is full; readers get a copy taken
 * under the mutex.
 */
#include "Platform/Log/LogRing.h"

namespace platform {

void LogRing::append(const LogEntry& entry) {
    std::lock_guard lock(mutex_);
    // With a capacity of 0 the size test below would hold for the empty deque and pop from it.
    if (capacity_ == 0) {
        return;
    }
    if (entries_.size() == capacity_) {
        entries_.pop_front();
    }
    entries_.push_back(entry);
}

std::vector<LogEntry> LogRing::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

} // namespace platform
