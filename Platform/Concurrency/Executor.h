#pragma once

#include <functional>

namespace platform {

// Where blocking work goes so that the thread asking for it (the main thread) stays free: each job runs
// once, on some thread of the executor, at some later time. Safe to call from any thread.
class Executor {
public:
    using Job = std::function<void()>;

    virtual ~Executor() = default;

    virtual void execute(Job job) = 0;
};

} // namespace platform
