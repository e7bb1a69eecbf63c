#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Diarizer/Diarizer.h"
#include "Sonqua/Diarizer/Sortformer/SortformerMelStream.h"
#include "Sonqua/Diarizer/Sortformer/SortformerModels.h"
#include "Sonqua/Diarizer/Sortformer/SortformerStateUpdater.h"
#include "Sonqua/Diarizer/Sortformer/SortformerStreamingState.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineConfig.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/SortformerConfig.h"

namespace sonqua {

// The streaming Sortformer diarizer: who speaks when, for up to four speakers, while audio still
// arrives. Audio of any rate is resampled to 16 kHz and turned into log-mel frames as it comes; every
// complete chunk (core plus left and right context) runs through the model with the speaker cache and
// FIFO, the state updater advances them, and the confirmed and tentative predictions go to the
// timeline. It also diarizes a whole recording in one call, and enrols known speakers: their speech
// primes the speaker cache and the slot the model gives them takes their name.
//
// Safe from any thread: every operation holds the diarizer's lock for its whole run, inference
// included (the timeline's own lock is taken inside it). The model runs only in the process,
// finalizeSession, processComplete and enrollSpeaker forms; those with a stop token stop with
// platform::CancellationError before the next chunk once it is requested.
class SortformerDiarizer final : public Diarizer {
public:
    // Without models. The timeline configuration defaults to thresholds 0.5 over the configuration's
    // speakers and frame duration.
    explicit SortformerDiarizer(SortformerConfig config = SortformerConfig::defaultConfig(),
                                std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    // Compiles and loads the source model (outside the lock), then installs it as below.
    void initialize(const std::filesystem::path& mainModelPath,
                    std::optional<platform::ComputeUnits> computeUnits = std::nullopt);
    // Installs the models with a fresh state and an empty timeline (speakers dropped); audio received
    // before is lost. A model exported for another geometry is logged as an error and used all the same.
    void initialize(SortformerModels models);

    bool isAvailable() const override;
    std::int64_t numFramesProcessed() const override;
    std::optional<int> targetSampleRate() const override { return config_.sampleRate; }
    // 12.5 with the presets.
    std::optional<double> modelFrameHz() const override;
    std::optional<int> numSpeakers() const override { return config_.numSpeakers; }
    std::shared_ptr<DiarizerTimeline> timeline() const override;
    const SortformerConfig& config() const { return config_; }
    // A copy of the streaming state.
    SortformerStreamingState state() const;

    // Buffers the audio and turns what it completes into mel frames; runs no model. After
    // finalizeSession the audio is dropped with one warning per stream. Resampling errors pass.
    void addAudio(std::span<const float> samples,
                  std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate> process(std::stop_token stop);
    std::optional<DiarizerTimelineUpdate> process(std::span<const float> samples,
                                                  std::optional<double> sourceSampleRate) override;
    std::optional<DiarizerTimelineUpdate>
    process(std::span<const float> samples, std::optional<double> sourceSampleRate, std::stop_token stop);
    // Pads the end of the stream, runs what that completes and makes every tentative frame final;
    // nothing the second time until a reset.
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

    // The whole recording through the model chunk by chunk, into a rebuilt timeline. Absent
    // `keepingEnrolledSpeakers`: speakers and the primed state are kept exactly when no audio was
    // received and no chunk run since the last reset or enrolment.
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline>
    processComplete(std::span<const float> samples, std::optional<double> sourceSampleRate,
                    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                    const ProgressCallback& progressCallback, std::stop_token stop);
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback,
                                                      std::stop_token stop);

    // Runs the speech through the model as a complete stream and names the slot with the most speech.
    // Null (with a warning) for no speech, too little audio, or a slot already named when not
    // overwriting. The speech stays in the speaker cache and FIFO; the timeline restarts at frame 0
    // keeping its earlier speakers and the enrolled one. A tie goes to the lower slot.
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> name,
                                                   bool overwritingAssignedSpeakerName) override;

    // A fresh state and an empty timeline; the models stay.
    void reset() override;
    // Removes the models and empties the state.
    void cleanup() override;

private:
    // The samples at the configuration's rate: nothing when they already are.
    std::optional<std::vector<float>> normalizeSamples(std::span<const float> samples,
                                                       std::optional<double> sourceSampleRate) const;
    void installLocked(SortformerModels models);
    void validateConfigMatch(const SortformerModels& models) const;
    void addAudioLocked(std::span<const float> samples);
    // A new mel stream; the next audio after finalizeSession is warned about again.
    void restartMelStreamLocked();
    // A new stream, chunk count and frame count, and a reset timeline.
    void resetBuffersLocked(bool keepingSpeakers);
    std::optional<DiarizerChunkResult> makeStreamingChunkLocked(std::stop_token stop);
    std::optional<DiarizerTimelineUpdate> processLocked(std::stop_token stop);
    // One chunk through the model and the state updater.
    StreamingUpdateResult runChunkLocked(std::span<const float> chunk, std::int64_t melLength,
                                         int leftContext, int rightContext);
    std::shared_ptr<DiarizerTimeline> processCompleteLocked(std::span<const float> samples,
                                                            std::optional<bool> keepingEnrolledSpeakers,
                                                            bool finalizeOnCompletion,
                                                            const ProgressCallback& progressCallback,
                                                            std::stop_token stop);
    std::shared_ptr<DiarizerSpeaker> enrollSpeakerLocked(std::span<const float> samples,
                                                         const std::optional<std::string>& name,
                                                         bool overwritingAssignedSpeakerName);
    // `kept`: the slots that had a speaker before the enrolment audio.
    std::shared_ptr<DiarizerSpeaker> enrollFromTallyLocked(const std::vector<DiarizerTimelineUpdate>& updates,
                                                           std::set<std::int64_t> kept,
                                                           std::size_t sampleCount,
                                                           const std::optional<std::string>& name,
                                                           bool overwritingAssignedSpeakerName);

    mutable std::mutex mutex_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    SortformerStreamingState state_;
    std::int64_t numFramesProcessed_ = 0;
    bool finalized_ = false;
    const SortformerConfig config_;
    AppLogger logger_;
    SortformerStateUpdater stateUpdater_;
    std::optional<SortformerModels> models_;
    SortformerMelStream melStream_;
    bool warnedDroppedAudio_ = false;
    std::int64_t diarizerChunkIndex_ = 0;
    // Reused by every chunk.
    std::vector<float> chunkFeatures_;
    SortformerModels::MainModelOutput modelOutput_;
};

} // namespace sonqua
