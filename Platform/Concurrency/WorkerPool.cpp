#include "Platform/Concurrency/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace platform {

WorkerPool& WorkerPool::shared() {
    static WorkerPool* const instance =
        new WorkerPool(std::max<std::size_t>(2, std::thread::hardware_concurrency()));
    return *instance;
}

WorkerPool::WorkerPool(std::size_t threadCount) {
    threadCount = std::max<std::size_t>(1, threadCount);
    threads_.reserve(threadCount);
    for (std::size_t index = 0; index < threadCount; ++index) {
        threads_.emplace_back([this](std::stop_token stop) { work(stop); });
    }
}

WorkerPool::~WorkerPool() {
    for (auto& thread : threads_) {
        thread.request_stop();
    }
    jobQueued_.notify_all();
    threads_.clear();
}

void WorkerPool::execute(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    jobQueued_.notify_one();
}

void WorkerPool::work(std::stop_token stop) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // A stop ends the thread only once the queue is empty: queued jobs still run.
            jobQueued_.wait(lock, stop, [this] { return !jobs_.empty(); });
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
