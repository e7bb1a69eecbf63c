#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include "Platform/Concurrency/Clock.h"

namespace platform {

// A clock for tests whose time moves only when the test calls advance(). Sleepers park until the manual
// time reaches their deadline or their stop token is requested; waitForSleepers lets a test wait, in real
// time, until the code under test has reached its sleep, so timing behaviour is tested without real waits.
class ManualClock final : public Clock {
public:
    // Starts at an arbitrary non-zero point, so a default-constructed TimePoint still reads as "long ago".
    explicit ManualClock(TimePoint start = TimePoint(std::chrono::hours(1)));

    TimePoint now() const override;

    // Parks until advance() reaches `deadline` (true) or `stop` is requested (false). A deadline at or
    // before now() returns true without parking; a stop already requested returns false without parking.
    bool sleepUntil(TimePoint deadline, std::stop_token stop = {}) override;

    // Moves time forward and releases exactly the sleepers whose deadline is now reached. When it returns
    // they no longer count as parked, though their threads may still be on their way out of sleepUntil.
    // A negative duration is a test bug and throws std::invalid_argument.
    void advance(Duration duration);

    // The number of sleepers parked right now (released and cancelled ones excluded).
    std::size_t sleeperCount() const;

    // Waits in real time until at least `count` sleepers are parked; false when `timeout` passes first.
    bool waitForSleepers(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Waits in real time until a sleeper is parked whose deadline is at most `within` after now(); false
    // when `timeout` passes first. Lets a test step through short sleeps while a longer one (a time limit
    // that must not fire) is parked beside or instead of them.
    bool waitForSleeperDue(Duration within, std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_; // any change to now_ or parked_
    TimePoint now_;
    std::uint64_t nextSleeper_ = 0;
    std::map<std::uint64_t, TimePoint> parked_; // sleeper id to its deadline
};

} // namespace platform
