/*
 * Runs each job as a Task of its own and keeps the handle until the job is finished or waited for.
 */
#include "Platform/Concurrency/HelperThreads.h"

#include <utility>

namespace platform {

HelperThreads::~HelperThreads() {
    waitForAll();
}

void HelperThreads::run(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // Dropping a handle joins its thread, so only finished tasks go; a running one would block
    // here with the lock held.
    std::erase_if(jobs_, [](const std::shared_ptr<Task>& task) { return task->isFinished(); });
    jobs_.push_back(Task::start([job = std::move(job)](std::stop_token) { job(); }));
}

void HelperThreads::waitForAll() {
    while (true) {
        std::vector<std::shared_ptr<Task>> jobs;
        {
            std::lock_guard lock(mutex_);
            jobs.swap(jobs_);
        }
        if (jobs.empty()) {
            return;
        }
        // Waited for without the lock: a job may start another.
        for (const auto& task : jobs) {
            task->wait();
        }
    }
}

} // namespace platform
