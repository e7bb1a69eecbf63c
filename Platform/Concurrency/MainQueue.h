#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

// Where work that belongs on "the main thread" goes. Until an event loop binds it, jobs wait in the queue
// for whoever drains it (tests, the command-line tool) with runUntilIdle(). Once bound, every job is
// handed to the event loop's poster instead, which runs them on its own thread in the order posted.
// async() is safe from any thread; drain, bind and unbind from the main thread only.
class MainQueue {
public:
    using Job = std::function<void()>;
    using Poster = std::function<void(Job)>;

    // The process-wide queue. It is never destroyed, so jobs posted while the process exits are harmless.
    static MainQueue& shared();

    MainQueue() = default;
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Queues `job`, or hands it to the poster when bound; jobs keep the order of the calls.
    void async(Job job);

    // Runs queued jobs, including jobs they queue, until none is left; returns how many ran.
    std::size_t runUntilIdle();

    // Hands the jobs still queued, then every later one, to `poster` (an empty one unbinds). The poster must
    // not block; it may run the job inline. unbind() waits for a poster call in progress on another thread.
    void bind(Poster poster);

    // Goes back to queueing jobs for runUntilIdle(); jobs already posted stay with the event loop.
    void unbind();

private:
    // Hands `job` to the poster, or queues it when unbound; called with postMutex_ held.
    void post(Job job);

    // Held while a poster is called, so bind() keeps the order of queued jobs ahead of new ones and
    // unbind() never returns while the old poster is still being handed a job. Recursive because a poster
    // may run a job inline, and the job may queue more.
    std::recursive_mutex postMutex_;
    Poster poster_; // guarded by postMutex_

    std::mutex mutex_;
    std::deque<Job> jobs_; // guarded by mutex_
};

} // namespace platform
