#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Sonqua/Diarizer/Timeline/DiarizerSpeaker.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineUpdate.h"

namespace sonqua {

// The package's streaming diarizer: audio in, piece by piece or whole, speaker segments out through a
// speaker timeline, with enrolment of named speakers. (Not the meeting pipeline's diarizer service.)
class Diarizer {
public:
    // Processed samples, total samples, chunks done.
    using ProgressCallback = std::function<void(std::int64_t, std::int64_t, std::int64_t)>;

    virtual ~Diarizer() = default;

    virtual bool isAvailable() const = 0;
    // Finalized timeline frames.
    virtual std::int64_t numFramesProcessed() const = 0;
    virtual std::optional<int> targetSampleRate() const = 0;
    virtual std::optional<double> modelFrameHz() const = 0;
    virtual std::optional<int> numSpeakers() const = 0;
    virtual std::shared_ptr<DiarizerTimeline> timeline() const = 0;

    // Samples at `sourceSampleRate`, or at the model rate when none is given.
    virtual void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) = 0;
    // Every ready chunk through the model; nothing when none was ready.
    virtual std::optional<DiarizerTimelineUpdate> process() = 0;
    virtual std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                          std::optional<double> sourceSampleRate) = 0;
    // A whole recording from a fresh start. `keepingEnrolledSpeakers` absent: speakers are kept
    // exactly when the timeline holds no segments.
    virtual std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    virtual std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                              std::optional<bool> keepingEnrolledSpeakers,
                                                              bool finalizeOnCompletion,
                                                              const ProgressCallback& progressCallback) = 0;
    virtual void reset() = 0;
    virtual void cleanup() = 0;
    // The speaker that now holds the enrolled voice, or null when no slot could be given.
    virtual std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
                                                           std::optional<double> sourceSampleRate,
                                                           std::optional<std::string> name,
                                                           bool overwritingAssignedSpeakerName) = 0;
    // Ends the stream; nothing the second time.
    virtual std::optional<DiarizerTimelineUpdate> finalizeSession() = 0;
};

} // namespace sonqua
