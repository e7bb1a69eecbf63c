#pragma once

#include <cstddef>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "Audio/Microphone/MicrophoneSessionState.h"

namespace tamsel {

// One run of a session's rebuild task. It makes every capture of the session: after route changes,
// configuration changes, stalled callbacks and failed inputs, until the deadline the first request fixed.
// It keeps what a run learns about the devices (failed attempts per device, the last error, the device
// now in use) and works on the microphone's session state under its lock, never holding it while
// waiting or calling another service.
class MicrophoneRebuild {
public:
    MicrophoneRebuild(MicrophoneSessionState& state, const platform::UUID& sessionID, std::stop_token stop);

    // Returns when the session has a delivering capture and no request is pending, when it gave up
    // (the session is failed), or when the session ended or the task was cancelled.
    void run();

private:
    using Request = MicrophoneSessionState::Rebuild;
    using TimePoint = MicrophoneSessionState::TimePoint;

    // What a step of a pass leaves to do: the pass goes on with its next step, the next pass starts, or
    // the run is over.
    enum class Next { proceed, again, end };

    // What one pass works from and what its steps have made so far.
    struct Pass {
        Request snapshot;
        // The session's capture as the pass found it, and how its stream-input run failed, if it did.
        std::optional<MicrophoneCapture> capture;
        std::optional<QueuedMicrophoneFailure> runFailure;
        bool voiceProcessing = false;
        std::optional<RouteMonitor::Device> device;
        std::string key;
        std::optional<std::pair<MicrophoneCapture, AudioEventStream>> made;
    };

    // One pass: its steps in order, until one of them starts the next pass or ends the run.
    Next runPass(Pass& pass);
    // The steps of a pass. Each is entered and left with the lock as the next one needs it.
    Next begin(Pass& pass);
    Next review(Pass& pass);
    Next retire(Pass& pass);
    Next chooseDevice(Pass& pass);
    Next makeCapture(Pass& pass);
    Next install(Pass& pass);
    Next startQueued(Pass& pass);

    // Releases the lock and waits a pass interval, at most until the deadline, for the next pass.
    Next retryLater(const Pass& pass);
    // Whether the capture this run installed still does its work; with the lock held.
    bool verified(const Pass& pass, TimePoint now) const;
    // Keeps a failed start's or make's error for the session's failure; a cancellation stands for an
    // unavailable input.
    void keepError(const std::exception_ptr& error);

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
    void admit(const MicrophoneCapture& capture, const Request& snapshot);

    MicrophoneSessionState& state_;
    const platform::UUID id_;
    const std::stop_token stop_;
    std::unique_lock<std::mutex> lock_;

    std::map<std::string, int> failures_;
    std::exception_ptr lastError_;
    std::optional<std::string> currentKey_;
};

} // namespace tamsel
