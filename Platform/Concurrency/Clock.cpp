/*
 * Implements the two real clocks and the relative sleep both inherit. sleepFor() turns a duration
 * into a deadline and hands it to the virtual sleepUntil(). ContinuousClock in turn waits through
 * SystemClock, a slice at a time, and checks its own clock between slices.
 */
#include "Platform/Concurrency/Clock.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "Platform/Foundation/HostClock.h"

namespace platform {

bool Clock::sleepFor(Duration duration, std::stop_token stop) {
    const TimePoint start = now();
    // Compared by subtraction because start + duration could overflow: with start at 100 ns, a
    // duration above max - 100 ns gives max.
    const TimePoint deadline = duration > TimePoint::max() - start ? TimePoint::max() : start + duration;
    return sleepUntil(deadline, std::move(stop));
}

std::shared_ptr<SystemClock> SystemClock::shared() {
    static const auto instance = std::make_shared<SystemClock>();
    return instance;
}

Clock::TimePoint SystemClock::now() const {
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

bool SystemClock::sleepUntil(TimePoint deadline, std::stop_token stop) {
    if (stop.stop_requested()) {
        return false;
    }
    // A private mutex and condition: nothing but the deadline or the stop request can wake this sleep,
    // and the predicate makes spurious wake-ups go back to sleep.
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // Yields the predicate's value, so a stop requested just as the deadline passes still counts
    // as stopped.
    const bool stopped = wakeUp.wait_until(lock, stop, deadline, [&] { return stop.stop_requested(); });
    return !stopped;
}

std::shared_ptr<ContinuousClock> ContinuousClock::shared() {
    static const auto instance = std::make_shared<ContinuousClock>();
    return instance;
}

Clock::TimePoint ContinuousClock::now() const {
    return TimePoint(std::chrono::nanoseconds(HostClock::continuousNanoseconds()));
}

bool ContinuousClock::sleepUntil(TimePoint deadline, std::stop_token stop) {
    constexpr Duration slice = std::chrono::seconds(1);
    while (true) {
        if (stop.stop_requested()) {
            return false;
        }
        // Read afresh each round, so time spent suspended counts; 2.5 s left means waits of 1 s, 1
        // s and about 0.5 s.
        const Duration remaining = deadline - now();
        if (remaining <= Duration::zero()) {
            return true;
        }
        if (!SystemClock::shared()->sleepFor(std::min(remaining, slice), stop)) {
            return false;
        }
    }
}

} // namespace platform
