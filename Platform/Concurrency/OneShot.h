#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

namespace platform {

// A result, or a failure, delivered exactly once and read by any number of waiters (each gets a copy).
// The first deliver() or fail() wins; later ones change nothing and return false, which makes racing a
// result against a time-out or a cancellation simple. Share it (for example through a shared_ptr) between
// the producer and the waiters; all member functions are thread-safe.
template <class T> class OneShot {
public:
    OneShot() = default;
    OneShot(const OneShot&) = delete;
    OneShot& operator=(const OneShot&) = delete;

    // Delivers `value` unless something was delivered already; returns whether this call delivered.
    bool deliver(T value) { return settle(Outcome(std::in_place_index<1>, std::move(value))); }

    // Delivers a failure that waiters rethrow; same once-only rule as deliver().
    bool fail(std::exception_ptr error) { return settle(Outcome(std::in_place_index<2>, std::move(error))); }

    // Whether a value or a failure has been delivered.
    bool isDelivered() const {
        std::lock_guard lock(mutex_);
        return outcome_.index() != 0;
    }

    // Blocks until delivery and returns the value or rethrows the failure; nullopt when `stop` is
    // requested first.
    std::optional<T> wait(std::stop_token stop = {}) const {
        std::unique_lock lock(mutex_);
        if (!delivered_.wait(lock, stop, [&] { return outcome_.index() != 0; })) {
            return std::nullopt;
        }
        return result();
    }

    // Like wait(), bounded by `timeout` of real time: nullopt when it passes before delivery.
    std::optional<T> waitFor(std::chrono::nanoseconds timeout) const {
        std::unique_lock lock(mutex_);
        if (!delivered_.wait_for(lock, timeout, [&] { return outcome_.index() != 0; })) {
            return std::nullopt;
        }
        return result();
    }

private:
    using Outcome = std::variant<std::monostate, T, std::exception_ptr>;

    bool settle(Outcome outcome) {
        std::lock_guard lock(mutex_);
        if (outcome_.index() != 0) {
            return false;
        }
        outcome_ = std::move(outcome);
        delivered_.notify_all();
        return true;
    }

    // Called with the lock held, after delivery.
    std::optional<T> result() const {
        if (outcome_.index() == 2) {
            std::rethrow_exception(std::get<2>(outcome_));
        }
        return std::get<1>(outcome_);
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable_any delivered_;
    Outcome outcome_;
};

} // namespace platform
