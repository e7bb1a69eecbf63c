/*
 * Holds jobs in a queue until the test picks one by position; runLast and runAll both go through
 * run.
 */
#include "Platform/Testing/ManualExecutor.h"

#include <iterator>
#include <utility>

namespace platform {

void ManualExecutor::execute(Job job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

bool ManualExecutor::run(std::size_t index) {
    // The job leaves the queue under the lock but runs after its release, so it can itself call
    // execute without deadlocking.
    Job job;
    {
        std::lock_guard lock(mutex_);
        if (index >= jobs_.size()) {
            return false;
        }
        const auto position = jobs_.begin() + static_cast<std::ptrdiff_t>(index);
        job = std::move(*position);
        jobs_.erase(position);
    }
    job();
    return true;
}

bool ManualExecutor::runLast() {
    std::size_t count = pendingCount();
    return count > 0 && run(count - 1);
}

std::size_t ManualExecutor::runAll() {
    std::size_t count = 0;
    // Index 0 is asked for anew each round, which is how jobs queued along the way get their turn.
    while (run(0)) {
        ++count;
    }
    return count;
}

} // namespace platform
