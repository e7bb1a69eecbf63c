#pragma once

#include <cstdint>
#include <stop_token>

#include "Audio/Microphone/MicrophoneSessionState.h"

namespace tamsel {

// The session's callback watchdog, which runs with the input level about 30 times a second. Each check
// publishes the level, then watches the capture: a stream-input run that failed is rebuilt when a new
// capture can mend it and fails the session when none can, and a first callback that is late or
// callbacks that stop ask for a rebuild. It works on the microphone's session state under its lock.
class MicrophoneCallbackWatchdog {
public:
    explicit MicrophoneCallbackWatchdog(MicrophoneSessionState& state);

    // Checks at every level interval until `stop` is requested.
    void run(std::stop_token stop);
    // Publishes the current level and checks the capture once.
    void check();

private:
    using Hardware = MicrophoneSessionState::Hardware;

    // With the lock held: a new capture for a run that failed in a way one can mend, else the end.
    void runFailed(Hardware& hardware, QueuedMicrophoneRun& run, const QueuedMicrophoneFailure& failure);
    // With the lock held: the capture's progress moves on with `count`, its callbacks so far.
    void watchProgress(Hardware& hardware, std::uint64_t count);

    MicrophoneSessionState& state_;
};

} // namespace tamsel
