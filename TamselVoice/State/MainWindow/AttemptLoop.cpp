/*
 * A background task paces the attempts and queues each one on the main queue, where it runs. Both
 * sides reach the shared state through weak pointers, so neither the task nor a queued block keeps
 * it alive for long once the handle is gone. With a count of 3 and an interval of 1 s, attempts
 * are queued at about 0, 1 and 2 s.
 */
#include "TamselVoice/State/MainWindow/AttemptLoop.h"

#include <atomic>
#include <utility>

namespace tamsel::app {

// What the loop's thread and the attempts on the main queue share.
struct AttemptLoop::Shared {
    Attempt attempt;
    std::atomic<bool> ended{false};
    std::atomic<bool> finished{false};
};

std::unique_ptr<AttemptLoop> AttemptLoop::start(platform::MainQueue& queue,
                                                std::shared_ptr<platform::Clock> clock, int count,
                                                platform::Clock::Duration interval, Attempt attempt) {
    std::unique_ptr<AttemptLoop> loop(new AttemptLoop());
    loop->shared_ = std::make_shared<Shared>();
    loop->shared_->attempt = std::move(attempt);
    std::weak_ptr<Shared> weak = loop->shared_;
    loop->task_ = platform::Task::start(
        [&queue, clock = std::move(clock), count, interval, weak](std::stop_token stop) {
            for (int index = 0; index < count; ++index) {
                auto shared = weak.lock();
                if (!shared || stop.stop_requested() || shared->ended) {
                    break;
                }
                queue.async([weak, stop] {
                    auto current = weak.lock();
                    // Checked again here because a cancel or an earlier false may arrive after
                    // queueing.
                    if (!current || stop.stop_requested() || current->ended) {
                        return;
                    }
                    if (!current->attempt()) {
                        current->ended = true;
                    }
                });
                // Released before sleeping, so the waiting thread does not hold the attempt and
                // its captures.
                shared.reset();
                // An interrupted sleep is not an answer: the next turn's check ends the loop.
                clock->sleepFor(interval, stop);
            }
            if (auto shared = weak.lock()) {
                shared->finished = true;
            }
        });
    return loop;
}

AttemptLoop::~AttemptLoop() {
    task_.reset();
}

bool AttemptLoop::isFinished() const {
    // `ended` can be set while the thread still sleeps; `finished` follows the sleep after the
    // last attempt.
    return shared_->finished || shared_->ended;
}

} // namespace tamsel::app
