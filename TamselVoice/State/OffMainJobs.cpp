/*
 * Runs each job under one token that stops when either the caller's token or this object's
 * lifetime source is stopped.
 */
#include "TamselVoice/State/OffMainJobs.h"

#include <utility>

namespace tamsel::app {

OffMainJobs::~OffMainJobs() {
    // Request the stop before waiting, or a job that runs until stopped would hold the wait.
    lifetimeStop_.request_stop();
    threads_.waitForAll();
}

void OffMainJobs::run(std::stop_token stop, std::function<void(std::stop_token)> job) {
    threads_.run([stop = std::move(stop), owner = lifetimeStop_.get_token(), job = std::move(job)] {
        std::stop_source either;
        const std::stop_callback byCaller(stop, [&either] { either.request_stop(); });
        const std::stop_callback byOwner(owner, [&either] { either.request_stop(); });
        job(either.get_token());
    });
}

} // namespace tamsel::app
