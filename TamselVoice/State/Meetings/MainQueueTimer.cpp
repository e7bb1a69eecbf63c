/*
 * Runs an action on the main queue once a deadline has passed, using a sleeping task and a flag
 * shared between the timer and the queued block. Cancelling sets the flag and cancels the sleeper,
 * which covers both a sleep still running and a block already queued.
 */
#include "TamselVoice/State/Meetings/MainQueueTimer.h"

#include <utility>

namespace tamsel::app {

std::unique_ptr<MainQueueTimer> MainQueueTimer::start(std::shared_ptr<platform::Clock> clock,
                                                      platform::MainQueue& queue,
                                                      platform::Clock::Duration delay,
                                                      std::weak_ptr<void> owner,
                                                      std::function<void()> action) {
    std::unique_ptr<MainQueueTimer> timer(new MainQueueTimer());
    // Counted from now, not from whenever the thread gets going.
    const platform::Clock::TimePoint deadline = clock->now() + delay;
    // The task shares the flag rather than pointing at the timer, so it can outlive the timer; the
    // queue is held by reference and must outlive the task.
    timer->sleeper_ = platform::Task::start([clock = std::move(clock), &queue, deadline,
                                             owner = std::move(owner), cancelled = timer->cancelled_,
                                             action = std::move(action)](std::stop_token stop) mutable {
        // An interrupted sleep is a cancellation, not an error: nothing follows it.
        if (!clock->sleepUntil(deadline, stop)) {
            return;
        }
        queue.async([owner = std::move(owner), cancelled = std::move(cancelled), action = std::move(action)] {
            // Checked on the main queue, where cancel() also runs, so the plain bool needs no lock
            // and a cancellation can't slip in between the check and the action.
            if (!*cancelled && !owner.expired()) {
                action();
            }
        });
    });
    return timer;
}

MainQueueTimer::~MainQueueTimer() {
    cancel();
}

void MainQueueTimer::cancel() {
    *cancelled_ = true;
    if (sleeper_) {
        sleeper_->cancel();
    }
}

} // namespace tamsel::app
