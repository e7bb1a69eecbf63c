/*
 * Passes jobs either to a bound poster or into a queue that runUntilIdle() drains. postMutex_
 * orders the posting and guards the switch between the two; mutex_ covers just the queue and is
 * taken second where both are needed.
 */
#include "Platform/Concurrency/MainQueue.h"

#include <utility>

namespace platform {

MainQueue& MainQueue::shared() {
    static MainQueue* const instance = new MainQueue;
    return *instance;
}

void MainQueue::async(Job job) {
    std::lock_guard postLock(postMutex_);
    post(std::move(job));
}

std::size_t MainQueue::runUntilIdle() {
    std::size_t count = 0;
    for (;;) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                return count;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Run with no lock held, since the job may call async(), which can lock mutex_ again.
        job();
        ++count;
    }
}

void MainQueue::bind(Poster poster) {
    std::lock_guard postLock(postMutex_);
    poster_ = std::move(poster);
    if (!poster_) {
        return;
    }
    std::deque<Job> pending;
    {
        std::lock_guard lock(mutex_);
        pending.swap(jobs_);
    }
    // postMutex_ is still held, so with A and B pending, a C posted by another thread comes after
    // both.
    for (Job& job : pending) {
        post(std::move(job));
    }
}

void MainQueue::post(Job job) {
    if (poster_) {
        // A copy, because a job the poster runs inline may unbind and so reassign poster_.
        const Poster poster = poster_;
        poster(std::move(job));
        return;
    }
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
}

void MainQueue::unbind() {
    std::lock_guard postLock(postMutex_);
    poster_ = nullptr;
}

} // namespace platform
