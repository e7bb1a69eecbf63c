#include "Platform/Concurrency/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace platform {

WorkerPool& WorkerPool::shared() {
    static WorkerPool* const instance =
        new WorkerPool(std::max<std::size_t>(2, std::thread::hardware_concurrency()));
    return *instance;
}

WorkerPool::WorkerPool(std::size_t threadCount) : threadLimit_(std::max<std::size_t>(1, threadCount)) {
    threads_.reserve(threadLimit_);
}

WorkerPool::~WorkerPool() {
    std::vector<std::jthread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        threads = std::move(threads_);
    }
    for (auto& thread : threads) {
        thread.request_stop();
    }
    jobQueued_.notify_all();
    threads.clear();
}

void WorkerPool::execute(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        // A thread starts only when every thread there is busy: making a dozen threads at once costs the
        // caller milliseconds, and the app's launch queues a job or two.
        if (!stopping_ && jobs_.size() > idleThreads_ && threads_.size() < threadLimit_) {
            threads_.emplace_back([this](std::stop_token stop) { work(stop); });
        }
    }
    jobQueued_.notify_one();
}

void WorkerPool::work(std::stop_token stop) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // A stop ends the thread only once the queue is empty: queued jobs still run.
            ++idleThreads_;
            jobQueued_.wait(lock, stop, [this] { return !jobs_.empty(); });
            --idleThreads_;
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace platform
