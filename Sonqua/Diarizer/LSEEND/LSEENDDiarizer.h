#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "Platform/ML/ComputeUnits.h"
#include "Sonqua/Diarizer/Diarizer.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDFeatureProvider.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDModel.h"
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineConfig.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/LSEEND.h"
#include "Sonqua/Shared/Download/DownloadProgress.h"

namespace sonqua {

// The LS-EEND streaming diarizer: audio of any rate becomes log-mel chunks (LSEENDFeatureProvider),
// the model turns each chunk into speaker activity probabilities, and the timeline turns those into
// per-speaker segments. Every probability the model emits is final (its look-ahead is the chunk's
// right context plus its fixed delay), so the timeline only ever gets finalized frames. One diarizer
// serves one caller at a time; it has no lock of its own.
class LSEENDDiarizer final : public Diarizer {
public:
    // Unbound: 1 speaker at 0.1 s frames until a model is bound. The default configuration is
    // DiarizerTimelineConfig::defaultConfig.
    explicit LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    // Bound to `model`; its speaker count and frame duration replace those of the configuration.
    explicit LSEENDDiarizer(std::shared_ptr<LSEENDModel> model,
                            std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);
    // Loads the variant from the default models folder (downloading it when missing), on the CPU.
    static std::unique_ptr<LSEENDDiarizer>
    load(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
         std::optional<DiarizerTimelineConfig> timelineConfig = std::nullopt);

    void initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                    const std::optional<std::filesystem::path>& cacheDirectory,
                    platform::ComputeUnits computeUnits, const DownloadProgressHandler& progressHandler = {});
    // Binds the model with a new timeline and a fresh front end; a front end that cannot be built
    // throws and changes nothing.
    void initialize(std::shared_ptr<LSEENDModel> model);

    bool isAvailable() const override { return isAvailable_; }
    std::int64_t numFramesProcessed() const override { return timeline_->numFinalizedFrames(); }
    std::optional<int> targetSampleRate() const override { return targetSampleRate_; }
    std::optional<double> modelFrameHz() const override { return modelFrameHz_; }
    std::optional<int> numSpeakers() const override { return numSpeakers_; }
    std::shared_ptr<DiarizerTimeline> timeline() const override { return timeline_; }
    void setTimeline(std::shared_ptr<DiarizerTimeline> timeline) { timeline_ = std::move(timeline); }
    const DiarizerTimelineConfig& timelineConfig() const { return timelineConfig_; }
    // Model frames sent through the model since the last reset: the warm-up accounting.
    std::int64_t framesFedToModel() const { return framesFedToModel_; }
    const std::shared_ptr<LSEENDModel>& model() const { return model_; }

    // Empty samples are accepted even unbound; others need a model (LSEENDError::notInitialized).
    void addAudio(std::span<const float> samples,
                  std::optional<double> sourceSampleRate = std::nullopt) override;
    std::optional<DiarizerTimelineUpdate> process() override;
    std::optional<DiarizerTimelineUpdate>
    process(std::span<const float> samples, std::optional<double> sourceSampleRate = std::nullopt) override;
    std::shared_ptr<DiarizerTimeline> processComplete(std::span<const float> samples,
                                                      std::optional<double> sourceSampleRate,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    std::shared_ptr<DiarizerTimeline> processComplete(const std::filesystem::path& audioFile,
                                                      std::optional<bool> keepingEnrolledSpeakers,
                                                      bool finalizeOnCompletion,
                                                      const ProgressCallback& progressCallback) override;
    // Front end and counters back to the start; every speaker dropped.
    void reset() override;
    // Back to unbound; the timeline object stays as it is.
    void cleanup() override;
    // Runs the voice through the model and names the slot it lands in (or a new one); on success the
    // timeline restarts at frame 0 keeping its speakers, while the model state keeps the voice.
    std::shared_ptr<DiarizerSpeaker> enrollSpeaker(std::span<const float> audio,
                                                   std::optional<double> sourceSampleRate,
                                                   std::optional<std::string> name,
                                                   bool overwritingAssignedSpeakerName) override;
    std::optional<DiarizerTimelineUpdate> finalizeSession() override;

private:
    void bind(std::shared_ptr<LSEENDModel> model);
    // Every ready chunk through the model, into the timeline as finalized frames.
    std::optional<DiarizerTimelineUpdate> flush(bool recordFrames, const ProgressCallback& progressCallback);
    void flush(bool recordFrames, bool finalizeOnCompletion, const ProgressCallback& progressCallback);
    // The decision and the fresh start a whole recording begins with.
    void startCompleteRun(std::optional<bool> keepingEnrolledSpeakers);
    // The slot an enrolment lands in, or none.
    std::optional<std::int64_t> enrolledSlot(const DiarizerTimelineUpdate& update,
                                             const std::set<std::int64_t>& assigned) const;

    std::shared_ptr<LSEENDModel> model_;
    std::unique_ptr<LSEENDFeatureProvider> session_;
    std::shared_ptr<DiarizerTimeline> timeline_;
    bool isAvailable_ = false;
    std::optional<int> targetSampleRate_;
    std::optional<double> modelFrameHz_;
    std::optional<int> numSpeakers_;
    std::int64_t framesFedToModel_ = 0;
    DiarizerTimelineConfig timelineConfig_;
    bool finalized_ = false;
    AppLogger logger_;
};

} // namespace sonqua
