#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "Platform/Concurrency/Executor.h"

namespace platform {

// An executor for tests: jobs wait until the test runs them, one at a time on the test's thread, in
// whatever order the test picks, so that work finishing out of order is reproduced exactly.
class ManualExecutor final : public Executor {
public:
    void execute(Job job) override;

    // Jobs queued and not yet run.
    std::size_t pendingCount() const;

    // Runs the job at `index` of the queue (0 the oldest); false when there is none.
    bool run(std::size_t index);
    bool runFirst() { return run(0); }
    // Runs the newest job.
    bool runLast();
    // Runs the queued jobs, and any they queue, oldest first; returns how many ran.
    std::size_t runAll();

private:
    mutable std::mutex mutex_;
    std::deque<Job> jobs_; // guarded by mutex_
};

} // namespace platform
