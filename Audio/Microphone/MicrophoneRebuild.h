#pragma once

#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Audio/Microphone/Microphone.h"

namespace tamsel {

// One run of a session's rebuild task. It makes every capture of the session: after route changes,
// configuration changes, stalled callbacks and failed inputs, until the deadline the first request fixed.
// It keeps what a run learns about the devices (failed attempts per device, the last error, the device
// now in use) and works on the microphone's session state under the microphone's lock, never holding
// it while waiting or calling another service.
class MicrophoneRebuild {
public:
    MicrophoneRebuild(Microphone& microphone, const platform::UUID& sessionID, std::stop_token stop);

    // Returns when the session has a delivering capture and no request is pending, when it gave up
    // (the session is failed), or when the session ended or the task was cancelled.
    void run();

private:
    using Capture = Microphone::Capture;
    using Request = Microphone::Rebuild;
    using TimePoint = Microphone::TimePoint;

    // Whether the work of this run is stale; with the lock held.
    bool gone() const;
    // Whether a newer request replaced the one this pass serves; with the lock held.
    bool superseded(const Request& snapshot) const;
    // Releases the lock and waits; false when the run was cancelled.
    bool pause(TimePoint until);
    // The preferred device gets two failed attempts before any other is tried.
    std::size_t choose(const std::vector<std::string>& keys);
    std::string deviceKey(const RouteMonitor::Device& device) const;
    // Decides a stream-input capture's gate for the fan-out; without the lock.
    void admit(const Capture& capture, const Request& snapshot);

    Microphone& microphone_;
    const platform::UUID id_;
    const std::stop_token stop_;
    std::unique_lock<std::mutex> lock_;

    std::map<std::string, int> failures_;
    std::exception_ptr lastError_;
    std::optional<std::string> currentKey_;
};

} // namespace tamsel
