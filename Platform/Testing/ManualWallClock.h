#pragma once

#include <functional>
#include <mutex>

#include "Platform/Foundation/Date.h"

namespace platform {

// A wall clock a test sets by hand, for code that takes its "now" as a function. Thread-safe.
class ManualWallClock {
public:
    explicit ManualWallClock(Date now) : now_(now) {}

    Date now() const {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void set(Date now) {
        std::lock_guard lock(mutex_);
        now_ = now;
    }
    // A "now" function reading this clock; it must not outlive the clock.
    std::function<Date()> reader() const {
        return [this] { return now(); };
    }

private:
    mutable std::mutex mutex_;
    Date now_;
};

} // namespace platform
