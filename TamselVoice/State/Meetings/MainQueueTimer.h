#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"

namespace tamsel::app {

// A sleep on a clock, on a thread of its own, after which an action runs on the main queue, unless the
// timer was cancelled or its owner has gone by then. Made, cancelled and dropped on the main queue;
// dropping it cancels it.
class MainQueueTimer {
public:
    static std::unique_ptr<MainQueueTimer> start(std::shared_ptr<platform::Clock> clock,
                                                 platform::MainQueue& queue, platform::Clock::Duration delay,
                                                 std::weak_ptr<void> owner, std::function<void()> action);
    ~MainQueueTimer();
    MainQueueTimer(const MainQueueTimer&) = delete;
    MainQueueTimer& operator=(const MainQueueTimer&) = delete;

    // The action will not run, even when its sleep has already ended.
    void cancel();

private:
    MainQueueTimer() = default;

    std::shared_ptr<bool> cancelled_ = std::make_shared<bool>(false);
    std::shared_ptr<platform::Task> sleeper_;
};

} // namespace tamsel::app
