#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"

namespace tamsel::app {

// Up to `count` attempts on the main queue, the first at once and each next one `interval` later on
// `clock`. An attempt returns false to end the loop. Dropping the handle cancels the loop (and waits for
// its sleep to wake); an attempt already queued then does not run.
class AttemptLoop {
public:
    using Attempt = std::function<bool()>;

    static std::unique_ptr<AttemptLoop> start(platform::MainQueue& queue,
                                              std::shared_ptr<platform::Clock> clock, int count,
                                              platform::Clock::Duration interval, Attempt attempt);
    ~AttemptLoop();
    AttemptLoop(const AttemptLoop&) = delete;
    AttemptLoop& operator=(const AttemptLoop&) = delete;

    // True once the loop has stopped attempting (given up, told to end, or cancelled).
    bool isFinished() const;

private:
    struct Shared;
    AttemptLoop() = default;

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<platform::Task> task_;
};

} // namespace tamsel::app
