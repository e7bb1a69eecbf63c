#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace platform {

// Runs jobs one at a time, in the order they were queued, on one worker thread the queue owns, started by
// the first job (a queue made at launch and used later costs no thread until then).
// Jobs must not throw out of async(); sync() carries a job's exception back to its caller.
class SerialQueue {
public:
    SerialQueue() = default;
    // Runs every job still queued (including jobs those jobs queue), then joins the worker.
    // Nobody may queue from another thread once destruction has begun.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Queues `job` behind every job already queued and returns at once.
    void async(std::function<void()> job);

    // Runs `work` on the queue and returns its result or rethrows its exception. Called from a job of this
    // queue it runs inline (queueing it would wait for itself). Two queues syncing on each other deadlock.
    template <class F> std::invoke_result_t<F&> sync(F work) {
        using R = std::invoke_result_t<F&>;
        if (isCurrent()) {
            return work();
        }
        std::packaged_task<R()> task(std::move(work));
        std::future<R> result = task.get_future();
        // The caller waits below, so the job may refer to the task on the caller's stack.
        async([&task] { task(); });
        return result.get();
    }

    // Whether the calling thread is this queue's worker, i.e. the caller is one of its jobs.
    bool isCurrent() const { return std::this_thread::get_id() == workerId_.load(std::memory_order_acquire); }

private:
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any queued_;
    std::deque<std::function<void()>> jobs_;  // guarded by mutex_
    std::atomic<std::thread::id> workerId_{}; // none until the worker starts
    std::jthread worker_;                     // started under mutex_; last: joined before the members it uses
};

} // namespace platform
