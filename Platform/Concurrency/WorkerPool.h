#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Executor.h"

namespace platform {

// Up to a fixed number of threads taking jobs in the order they were queued; a thread is started when a
// job is queued while every thread there is busy, and then kept. Jobs run concurrently with each other,
// so each must guard what it shares. Destroying the pool runs the jobs already queued, then joins.
class WorkerPool final : public Executor {
public:
    // The process-wide pool, never destroyed, sized to the machine (at least two threads).
    static WorkerPool& shared();

    explicit WorkerPool(std::size_t threadCount);
    ~WorkerPool() override;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void execute(Job job) override;

private:
    void work(std::stop_token stop);

    const std::size_t threadLimit_;
    std::mutex mutex_;
    std::condition_variable_any jobQueued_;
    std::deque<Job> jobs_;              // guarded by mutex_
    std::size_t idleThreads_ = 0;       // guarded by mutex_: threads waiting for a job
    bool stopping_ = false;             // guarded by mutex_
    std::vector<std::jthread> threads_; // guarded by mutex_
};

} // namespace platform
