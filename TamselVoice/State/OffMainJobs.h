#pragma once

#include <functional>
#include <stop_token>

#include "Platform/Concurrency/HelperThreads.h"

namespace tamsel::app {

// Jobs the UI state runs on threads of their own (a notice's timer, the notes' quiet period, the reading
// of a chat's stream), each stopped by its caller's token or by its owner going away. The owner declares
// it after everything the jobs use, so that they end first.
class OffMainJobs {
public:
    OffMainJobs() = default;
    // Stops every job and waits for its thread.
    ~OffMainJobs();
    OffMainJobs(const OffMainJobs&) = delete;
    OffMainJobs& operator=(const OffMainJobs&) = delete;

    // Runs `job` on a thread of its own with a token stopped by `stop` or by this object going away.
    void run(std::stop_token stop, std::function<void(std::stop_token)> job);

private:
    std::stop_source lifetimeStop_;
    platform::HelperThreads threads_;
};

} // namespace tamsel::app
