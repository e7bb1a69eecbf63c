#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace platform {

// The source of monotonic time and of sleeps. Everything whose behaviour depends on time takes a Clock,
// so tests can drive time by hand (ManualClock) instead of waiting for it.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    virtual ~Clock() = default;

    // The current monotonic time; only differences between two readings of one clock mean anything.
    virtual TimePoint now() const = 0;

    // Blocks until `deadline`. Returns true when the deadline was reached, false when `stop` was requested
    // first (including before the call). A deadline already passed returns true at once.
    virtual bool sleepUntil(TimePoint deadline, std::stop_token stop = {}) = 0;

    // Blocks for `duration` measured from now(); same contract as sleepUntil. A huge duration saturates
    // at the end of time instead of overflowing.
    bool sleepFor(Duration duration, std::stop_token stop = {});
};

// The real monotonic clock (CLOCK_MONOTONIC); sleeps wake promptly when their stop token is requested.
class SystemClock final : public Clock {
public:
    // The process-wide instance, for code that is not handed a clock of its own.
    static std::shared_ptr<SystemClock> shared();

    TimePoint now() const override;
    bool sleepUntil(TimePoint deadline, std::stop_token stop = {}) override;
};

// The monotonic clock that keeps counting while the computer is suspended (CLOCK_BOOTTIME), for limits
// that a suspend must not stretch. The kernel's timed waits count on the other clock, so a sleep waits in
// slices of at most a second and wakes at most that late after a resume.
class ContinuousClock final : public Clock {
public:
    static std::shared_ptr<ContinuousClock> shared();

    TimePoint now() const override;
    bool sleepUntil(TimePoint deadline, std::stop_token stop = {}) override;
};

} // namespace platform
