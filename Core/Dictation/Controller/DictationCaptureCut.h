#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <vector>

#include "Core/Dictation/Controller/DictationController.h"

namespace tamsel {

// The capture side of a dictation: it takes the microphone's events into the dictation's samples, cuts
// a shared microphone stream at the key's release (the audio up to the release still arrives after it)
// and stops the capture. It works on the controller's dictation under the controller's lock.
class DictationCaptureCut {
public:
    explicit DictationCaptureCut(DictationController& controller);

    // Reads the capture stream of dictation `generation` until it ends or `stop` is requested.
    void consume(AudioEventStream& stream, std::int64_t generation, std::stop_token stop);
    // Stops the capture; a shared stream keeps the audio up to `releaseHostTime`, or none without it.
    void stop(std::optional<std::uint64_t> releaseHostTime);

private:
    using Lock = DictationController::Lock;
    using TaskHandle = DictationController::TaskHandle;
    using Collecting = DictationController::Collecting;
    using Releasing = DictationController::Releasing;
    using Finished = DictationController::Finished;

    void receive(const AudioEvent& event, std::int64_t generation);
    void append(const Lock& lock, const std::vector<float>& samples, std::size_t count);
    // The samples of `chunk` captured before `releaseHostTime`; throws CaptureStreamError::invalidClock.
    std::int64_t samplesBeforeRelease(const AudioChunk& chunk, std::uint64_t releaseHostTime) const;
    void failCut(const Lock& lock);
    void failed(const std::exception_ptr& error, std::int64_t generation);

    DictationController& controller_;
};

} // namespace tamsel
