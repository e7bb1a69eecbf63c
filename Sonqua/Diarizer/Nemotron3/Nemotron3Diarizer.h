#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3ChunkResult.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Models.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Segment.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StateUpdater.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingFrontend.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingState.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The end-to-end neural speaker diarizer: 16 kHz mono samples in, one activity probability per 10 ms
// output frame for each of up to 8 speaker slots out (frame-major). The model sees the audio chunk by
// chunk; a speaker cache and a FIFO carried between chunks keep the slots consistent over a whole
// recording. A whole recording goes through processComplete; a stream through appendAudio,
// processBufferedAudio and finishStream. Not for concurrent use: one caller at a time.
class Nemotron3Diarizer {
public:
    // Timings of the last successful processComplete.
    struct PipelineProfile {
        double melSeconds = 0;
        double chunkSliceSeconds = 0;
        double inferenceSeconds = 0;
        double inputPrepSeconds = 0;
        double predictSeconds = 0;
        double readbackSeconds = 0;
        double stateUpdateSeconds = 0;
        double outputAppendSeconds = 0;
        double totalSeconds = 0;
        std::int64_t chunkCount = 0;
        std::int64_t skippedChunks = 0;

        friend bool operator==(const PipelineProfile&, const PipelineProfile&) = default;
    };

    struct CompleteResult {
        std::vector<float> probabilities;
        std::int64_t frameCount = 0;
    };

    // Throws Nemotron3Error::invalidState for a configuration without core frames or with negative sizes.
    Nemotron3Diarizer(Nemotron3Config config, Nemotron3Models models);

    const Nemotron3Config& config() const { return config_; }
    std::int64_t streamedFrameCount() const { return streamedFrameCount_; }
    const PipelineProfile& lastProfile() const { return lastProfile_; }

    // An empty state and front end, the stream not finished; the last profile stays.
    void reset();

    // The whole recording in one call, from an empty state. A speech mask (one flag per 10 ms mel frame)
    // keeps chunks whose core holds no speech away from the model: their probabilities are zeros. Model
    // and update errors pass unchanged; the last profile then stays.
    CompleteResult processComplete(std::span<const float> samples,
                                   const std::optional<std::vector<bool>>& speechMask = std::nullopt);

    // Streaming. appendAudio after finishStream (without reset) throws Nemotron3Error::invalidState.
    void appendAudio(std::span<const float> samples);
    // The results of every chunk whose core and right context have arrived.
    std::vector<Nemotron3ChunkResult> processBufferedAudio();
    // The remaining chunks, the audio padded with zeros; nothing when already finished. The frames
    // returned by a stream never exceed the mel frames of the audio received.
    std::vector<Nemotron3ChunkResult> finishStream();

    // One prepared chunk (mel features, its length and context lengths in mel frames) through the model
    // and the state update.
    Nemotron3ChunkResult step(std::span<const float> chunkFeatures, std::int64_t chunkMelLength,
                              std::int64_t leftOffsetMel, std::int64_t rightOffsetMel);

    // Runs of frames whose probability is strictly above the threshold, per slot, of at least
    // minDuration seconds (in single precision), sorted by start with equal starts in slot order.
    // Throws Nemotron3Error::invalidState when `probabilities` holds fewer than frameCount × numSpeakers.
    static std::vector<Nemotron3Segment> segments(std::span<const float> probabilities,
                                                  std::int64_t frameCount, int numSpeakers, float threshold,
                                                  float frameSeconds, float minDuration);

private:
    struct StepTimings {
        double inference = 0;
        double inputPrep = 0;
        double predict = 0;
        double readback = 0;
        double stateUpdate = 0;
    };
    Nemotron3ChunkResult timedStep(std::span<const float> chunkFeatures, std::int64_t chunkMelLength,
                                   std::int64_t leftOffsetMel, std::int64_t rightOffsetMel,
                                   StepTimings& timings);
    std::vector<Nemotron3ChunkResult> runChunks(bool final);

    Nemotron3Config config_;
    Nemotron3Models models_;
    Nemotron3StateUpdater updater_;
    Nemotron3StreamingState state_;
    AppLogger logger_;
    Nemotron3StreamingFrontend frontend_;
    bool streamFinished_ = false;
    std::int64_t streamedFrameCount_ = 0;
    PipelineProfile lastProfile_;
    // The last inference's outputs; their storage is reused by the next.
    Nemotron3Models::Output inference_;
};

} // namespace sonqua
