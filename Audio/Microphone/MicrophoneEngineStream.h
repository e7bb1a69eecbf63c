#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// The engine back end of a microphone capture: a recording stream in the input's own format, asking
// the server for echo cancellation (the voice processing), whose buffers go through the tap. Its
// failure notice is the configuration change that makes a rebuild.
class MicrophoneEngineStream {
public:
    MicrophoneEngineStream(platform::UUID id, std::unique_ptr<platform::RecordStream> recording);

    const platform::UUID captureID;
    const std::unique_ptr<platform::RecordStream> stream;
    std::atomic<bool> observed{false}; // notices are passed on

    // Removes the tap and stops the stream; a second call changes nothing.
    void stop();

private:
    std::mutex mutex_;
    bool stopped_ = false;
};

} // namespace tamsel
