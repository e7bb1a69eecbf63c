#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Concurrency/Task.h"

namespace platform {

// Short jobs a service hands to threads of their own (ending a session, passing on a notice), so
// that they never run under its lock or on the thread that asked. Finished threads are collected as
// new jobs start. Thread-safe.
class HelperThreads {
public:
    HelperThreads() = default;
    // Waits for every job.
    ~HelperThreads();
    HelperThreads(const HelperThreads&) = delete;
    HelperThreads& operator=(const HelperThreads&) = delete;

    void run(std::function<void()> job);
    // Returns once no job is left, those that jobs start meanwhile included. A service calls it
    // before the members its jobs use go away; a job must not call it.
    void waitForAll();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Task>> jobs_;
};

} // namespace platform
