#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tamsel::bench {

// When the paste chord reached the focused application.
class PasteWatch {
public:
    using Clock = std::chrono::steady_clock;

    void pasted() {
        {
            std::lock_guard lock(mutex_);
            at_ = Clock::now();
        }
        changed_.notify_all();
    }
    void reset() {
        std::lock_guard lock(mutex_);
        at_.reset();
    }
    std::optional<Clock::time_point> wait(std::chrono::seconds patience) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, patience, [&] { return at_.has_value(); });
        return at_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Clock::time_point> at_;
};

} // namespace tamsel::bench
