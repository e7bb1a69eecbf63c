#include "Platform/Concurrency/SerialQueue.h"

namespace platform {

SerialQueue::~SerialQueue() {
    // A queue never given a job has no worker; one that had stays until it has run every job.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void SerialQueue::async(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (!worker_.joinable()) {
        worker_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
        workerId_.store(worker_.get_id(), std::memory_order_release);
    }
    queued_.notify_one();
}

void SerialQueue::run(std::stop_token stop) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // After a stop request the wait returns at once; the loop ends only when nothing is left.
            if (!queued_.wait(lock, stop, [&] { return !jobs_.empty(); })) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

} // namespace platform
