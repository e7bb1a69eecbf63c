#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "Platform/Concurrency/AsyncStreamTypes.h"

namespace platform::detail {

// The state one stream's producer and consumer share. Every member function is thread-safe. Termination
// handlers and element destructors run outside the lock, so they may use the stream again.
template <class T> class AsyncStreamCore {
public:
    using TerminationHandler = std::function<void(TerminationReason)>;

    explicit AsyncStreamCore(BufferingPolicy policy) : policy_(policy) {}

    YieldResult<T> yield(T element) {
        std::lock_guard lock(mutex_);
        if (terminated_) {
            return YieldTerminated{};
        }
        // A consumer already waiting takes the element directly, whatever the limit, as if it had been
        // waiting at the head of the buffer; only elements nobody is waiting for count against the limit.
        if (waiting_ > 0 && !handoff_ && buffer_.empty()) {
            handoff_.emplace(std::move(element));
            available_.notify_one();
            return YieldEnqueued{capacity()};
        }
        const std::size_t count = buffer_.size();
        if (policy_.kind == BufferingPolicy::Kind::unbounded) {
            buffer_.push_back(std::move(element));
            available_.notify_one();
            return YieldEnqueued{capacity()};
        }
        if (count < policy_.limit) {
            buffer_.push_back(std::move(element));
            available_.notify_one();
            return YieldEnqueued{policy_.limit - (count + 1)};
        }
        if (policy_.kind == BufferingPolicy::Kind::bufferingOldest || count == 0) {
            // Built in place rather than moved from a temporary, which GCC 12 reads as maybe uninitialized.
            return YieldResult<T>(std::in_place_type<YieldDropped<T>>, std::move(element));
        }
        YieldDropped<T> dropped{std::move(buffer_.front())};
        buffer_.pop_front();
        buffer_.push_back(std::move(element));
        return dropped;
    }

    // Ends the stream from the producer side; buffered elements stay readable, then `error` (if any).
    void finish(std::exception_ptr error) {
        TerminationHandler handler;
        {
            std::lock_guard lock(mutex_);
            if (terminated_) {
                return;
            }
            terminated_ = TerminationReason::finished;
            error_ = std::move(error);
            handler = std::move(onTermination_);
            available_.notify_all();
        }
        if (handler) {
            handler(TerminationReason::finished);
        }
    }

    // Ends the stream from the consumer side: unread elements and a pending error are discarded.
    void cancel() {
        TerminationHandler handler;
        std::deque<T> discarded;
        std::optional<T> discardedHandoff;
        {
            std::lock_guard lock(mutex_);
            discarded.swap(buffer_);
            discardedHandoff.swap(handoff_);
            error_ = nullptr;
            if (!terminated_) {
                terminated_ = TerminationReason::cancelled;
                handler = std::move(onTermination_);
            }
            available_.notify_all();
        }
        if (handler) {
            handler(TerminationReason::cancelled);
        }
    }

    // Installs the handler, replacing one not yet called; on a stream already ended it runs at once.
    void setOnTermination(TerminationHandler handler) {
        std::optional<TerminationReason> reason;
        {
            std::lock_guard lock(mutex_);
            if (!terminated_) {
                std::swap(onTermination_, handler);
                // The replaced handler is destroyed outside the lock, on leaving this function.
                return;
            }
            reason = terminated_;
        }
        if (handler) {
            handler(*reason);
        }
    }

    // Blocks for the next element; nullopt once ended and drained, or when `stop` is requested (which
    // cancels). A finishing error is rethrown once, after the buffered elements.
    std::optional<T> next(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (!stop.stop_requested() && !readable()) {
            ++waiting_;
            available_.wait(lock, stop, [&] { return readable(); });
            --waiting_;
        }
        if (stop.stop_requested()) {
            lock.unlock();
            cancel();
            return std::nullopt;
        }
        if (handoff_) {
            return std::exchange(handoff_, std::nullopt);
        }
        if (!buffer_.empty()) {
            std::optional<T> element(std::move(buffer_.front()));
            buffer_.pop_front();
            return element;
        }
        if (error_) {
            std::rethrow_exception(std::exchange(error_, nullptr));
        }
        return std::nullopt;
    }

private:
    std::size_t capacity() const {
        return policy_.kind == BufferingPolicy::Kind::unbounded ? std::numeric_limits<std::size_t>::max()
                                                                : policy_.limit;
    }
    bool readable() const { return handoff_ || !buffer_.empty() || terminated_; }

    std::mutex mutex_;
    std::condition_variable_any available_;
    const BufferingPolicy policy_;
    std::deque<T> buffer_;
    std::optional<T> handoff_; // an element given to a consumer that was already waiting
    std::size_t waiting_ = 0;  // consumers blocked in next()
    std::optional<TerminationReason> terminated_;
    std::exception_ptr error_;
    TerminationHandler onTermination_;
};

} // namespace platform::detail
