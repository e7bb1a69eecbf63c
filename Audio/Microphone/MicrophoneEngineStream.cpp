/*
 * Ends a recording stream once, however many callers ask, and keeps its failure notices quiet from
 * then on.
 */
#include "Audio/Microphone/MicrophoneEngineStream.h"

#include "Platform/Audio/AudioDeviceError.h"

namespace tamsel {

MicrophoneEngineStream::MicrophoneEngineStream(platform::UUID id,
                                               std::unique_ptr<platform::RecordStream> recording)
    : captureID(std::move(id)), stream(std::move(recording)) {}

void MicrophoneEngineStream::stop() {
    observed.store(false, std::memory_order_release);
    std::lock_guard lock(mutex_);
    if (stopped_) {
        return;
    }
    // Set first, so a device error below does not lead to another attempt; the disconnect follows
    // even if stopping throws that error.
    stopped_ = true;
    try {
        stream->stop(true);
    } catch (const platform::AudioDeviceError&) {
    }
    try {
        stream->disconnect();
    } catch (const platform::AudioDeviceError&) {
    }
}

} // namespace tamsel
