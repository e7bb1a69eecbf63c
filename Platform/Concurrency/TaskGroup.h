#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// Children running on threads of their own, whose results are collected in the order they finish.
// All children share one stop token, requested by cancelAll() and by the destructor; a child added after
// cancelAll() starts with its token already requested. For T = void, next() returns whether a child
// finished. Member functions are thread-safe; next() is meant for one consumer.
template <class T> class TaskGroup {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

public:
    using Child = std::function<T(std::stop_token)>;
    using NextResult = std::conditional_t<std::is_void_v<T>, bool, std::optional<T>>;

    TaskGroup() = default;
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    // Cancels every child and waits for all of them; results not collected are discarded.
    ~TaskGroup() {
        stop_.request_stop();
        std::map<std::uint64_t, std::jthread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        // Joined without the lock: finishing children need it to record their results.
        threads.clear();
    }

    // Starts `child` on a new thread.
    void addTask(Child child) {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = nextId_++;
        ++running_;
        // The child cannot record its result before this lock is released, so its thread is registered
        // before next() can look for it.
        threads_.emplace(id, std::jthread([this, id, child = std::move(child), stop = stop_.get_token()] {
                             Outcome outcome = run(child, stop);
                             std::lock_guard childLock(mutex_);
                             finished_.push_back({id, std::move(outcome)});
                             --running_;
                             changed_.notify_all();
                         }));
    }

    // Blocks until a child finishes and returns its result (rethrowing its exception); nullopt (false for
    // void) when no child is running or waiting to be collected.
    NextResult next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !finished_.empty() || running_ == 0; });
        if (finished_.empty()) {
            return NextResult{};
        }
        Finished done = std::move(finished_.front());
        finished_.pop_front();
        auto thread = threads_.extract(done.id);
        lock.unlock();
        // The child has recorded its result and is only leaving its thread; collect the thread now so a
        // long-lived group does not accumulate finished ones.
        thread.mapped().join();
        if (auto* error = std::get_if<std::exception_ptr>(&done.outcome)) {
            std::rethrow_exception(*error);
        }
        if constexpr (std::is_void_v<T>) {
            return true;
        } else {
            return std::move(std::get<Value>(done.outcome));
        }
    }

    // Requests stop on every child, running or added later. Children decide how soon they return.
    void cancelAll() { stop_.request_stop(); }

private:
    using Outcome = std::variant<Value, std::exception_ptr>;
    struct Finished {
        std::uint64_t id;
        Outcome outcome;
    };

    static Outcome run(const Child& child, std::stop_token stop) {
        try {
            if constexpr (std::is_void_v<T>) {
                child(std::move(stop));
                return Value{};
            } else {
                return Outcome(std::in_place_index<0>, child(std::move(stop)));
            }
        } catch (...) {
            return std::current_exception();
        }
    }

    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t nextId_ = 0;
    std::size_t running_ = 0;
    std::deque<Finished> finished_;
    std::map<std::uint64_t, std::jthread> threads_;
};

} // namespace platform
