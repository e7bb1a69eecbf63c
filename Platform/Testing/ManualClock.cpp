/*
 * Keeps time as a plain value and waiting threads as a map of deadlines, both under one mutex,
 * with one condition variable announcing changes to either. sleepUntil adds an entry and waits for
 * it to vanish, while advance moves the time and erases the entries now due. Calling
 * waitForSleepers before advance ensures that the sleeper is parked when time moves.
 */
#include "Platform/Testing/ManualClock.h"

#include <algorithm>
#include <stdexcept>

namespace platform {

ManualClock::ManualClock(TimePoint start) : now_(start) {}

Clock::TimePoint ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualClock::sleepUntil(TimePoint deadline, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // Tested before the deadline, so a stopped sleeper gets false even when its deadline has
    // passed.
    if (stop.stop_requested()) {
        return false;
    }
    if (deadline <= now_) {
        return true;
    }
    // Keyed by id because several sleepers may share one deadline.
    const std::uint64_t id = nextSleeper_++;
    parked_.emplace(id, deadline);
    changed_.notify_all();
    // advance() erases the entry of every sleeper it releases, so "no longer parked" is the wake condition.
    const bool released = changed_.wait(lock, stop, [&] { return !parked_.contains(id); });
    // After a stop the entry is still in the map; left there, it would inflate sleeperCount().
    if (!released) {
        parked_.erase(id);
        changed_.notify_all();
    }
    return released;
}

void ManualClock::advance(Duration duration) {
    if (duration < Duration::zero()) {
        throw std::invalid_argument("ManualClock cannot move backwards");
    }
    std::lock_guard lock(mutex_);
    now_ += duration;
    std::erase_if(parked_, [&](const auto& entry) { return entry.second <= now_; });
    changed_.notify_all();
}

std::size_t ManualClock::sleeperCount() const {
    std::lock_guard lock(mutex_);
    return parked_.size();
}

bool ManualClock::waitForSleepers(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return parked_.size() >= count; });
}

bool ManualClock::waitForSleeperDue(Duration within, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        // With a sleeper due one minute from now, a `within` of two minutes matches and one of
        // thirty seconds does not.
        return std::any_of(parked_.begin(), parked_.end(),
                           [&](const auto& entry) { return entry.second - now_ <= within; });
    });
}

} // namespace platform
