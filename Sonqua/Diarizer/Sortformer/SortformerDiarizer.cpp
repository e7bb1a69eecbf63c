#include "Sonqua/Diarizer/Sortformer/SortformerDiarizer.h"

#include <fmt/format.h>

#include "Platform/Concurrency/CancellationError.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/Sortformer/SortformerMelSpectrogram.h"

// Construction, installing models, audio intake, streaming and the end of a session. The incremental
// mel stream is in SortformerDiarizerMelStream.cpp, whole recordings and enrolment in
// SortformerDiarizerComplete.cpp.
namespace sonqua {

SortformerDiarizer::SortformerDiarizer(SortformerConfig config,
                                       std::optional<DiarizerTimelineConfig> timelineConfig)
    : timeline_(std::make_shared<DiarizerTimeline>(timelineConfig.value_or(
          DiarizerTimelineConfig::defaultConfig(config.numSpeakers, config.frameDurationSeconds())))),
      state_(config), config_(config), logger_("SortformerDiarizerPipeline"), stateUpdater_(config),
      melSpectrogram_(makeSortformerMelSpectrogram(config)) {
    resetMelStreamLocked();
}

void SortformerDiarizer::initialize(const std::filesystem::path& mainModelPath,
                                    std::optional<platform::ComputeUnits> computeUnits) {
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    SortformerModels models = SortformerModels::load(config_, mainModelPath, computeUnits);
    validateConfigMatch(models);
    const double seconds = models.compilationDuration();
    {
        std::lock_guard guard(mutex_);
        installLocked(std::move(models));
    }
    logger_.info(fmt::format("Sortformer initialized in {:.2f}s", seconds));
}

void SortformerDiarizer::initialize(SortformerModels models) {
    validateConfigMatch(models);
    {
        std::lock_guard guard(mutex_);
        installLocked(std::move(models));
    }
    logger_.info("Sortformer initialized with pre-loaded models");
}

void SortformerDiarizer::installLocked(SortformerModels models) {
    models_ = std::move(models);
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
}

void SortformerDiarizer::validateConfigMatch(const SortformerModels& models) const {
    const std::optional<SortformerModels::EmbeddedConfig> embedded = models.embeddedConfig();
    const SortformerModels::EmbeddedConfig own{config_.chunkLen, config_.chunkLeftContext,
                                               config_.chunkRightContext, config_.fifoLen,
                                               config_.spkcacheLen};
    if (!embedded || *embedded == own) {
        return;
    }
    const auto geometry = [](const SortformerModels::EmbeddedConfig& c) {
        return fmt::format("chunkLen={}, leftCtx={}, rightCtx={}, fifoLen={}, spkcacheLen={}", c.chunkLen,
                           c.chunkLeftContext, c.chunkRightContext, c.fifoLen, c.spkcacheLen);
    };
    logger_.error(
        fmt::format("Sortformer config mismatch \u2014 diarizer config does not match the loaded model. "
                    "This produces incorrect and much slower diarization. diarizer({}) vs model({}). "
                    "Construct SortformerDiarizer with the SortformerConfig matching the model variant.",
                    geometry(own), geometry(*embedded)));
}

bool SortformerDiarizer::isAvailable() const {
    std::lock_guard guard(mutex_);
    return models_.has_value();
}

std::int64_t SortformerDiarizer::numFramesProcessed() const {
    std::lock_guard guard(mutex_);
    return numFramesProcessed_;
}

std::optional<double> SortformerDiarizer::modelFrameHz() const {
    return 1.0 / static_cast<double>(config_.frameDurationSeconds());
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::timeline() const {
    std::lock_guard guard(mutex_);
    return timeline_;
}

SortformerStreamingState SortformerDiarizer::state() const {
    std::lock_guard guard(mutex_);
    return state_;
}

std::optional<std::vector<float>>
SortformerDiarizer::normalizeSamples(std::span<const float> samples,
                                     std::optional<double> sourceSampleRate) const {
    if (!sourceSampleRate || *sourceSampleRate == static_cast<double>(config_.sampleRate)) {
        return std::nullopt;
    }
    if (samples.empty()) {
        return std::vector<float>();
    }
    return AudioConverter(static_cast<double>(config_.sampleRate), false)
        .resample(samples, *sourceSampleRate);
}

void SortformerDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    const std::optional<std::vector<float>> resampled = normalizeSamples(samples, sourceSampleRate);
    std::lock_guard guard(mutex_);
    addAudioLocked(resampled ? std::span<const float>(*resampled) : samples);
}

void SortformerDiarizer::addAudioLocked(std::span<const float> samples) {
    if (melInputExhausted_) {
        if (!warnedDroppedAudio_) {
            logger_.warning(
                "Audio added after finalizeSession is ignored; call reset() to start a new session");
            warnedDroppedAudio_ = true;
        }
        return;
    }
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    realSamplesReceived_ += static_cast<std::int64_t>(samples.size());
    preprocessAudioToFeaturesLocked();
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process() {
    return process(std::stop_token());
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::stop_token stop) {
    std::lock_guard guard(mutex_);
    return processLocked(stop);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate) {
    return process(samples, sourceSampleRate, std::stop_token());
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  std::stop_token stop) {
    const std::optional<std::vector<float>> resampled = normalizeSamples(samples, sourceSampleRate);
    std::lock_guard guard(mutex_);
    addAudioLocked(resampled ? std::span<const float>(*resampled) : samples);
    return processLocked(stop);
}

StreamingUpdateResult SortformerDiarizer::runChunkLocked(std::span<const float> chunk, std::int64_t melLength,
                                                         int leftContext, int rightContext) {
    models_->runMainModel(chunk, melLength, state_.spkcache, static_cast<std::int64_t>(state_.spkcacheLength),
                          state_.fifo, static_cast<std::int64_t>(state_.fifoLength), config_, modelOutput_);
    // A reported length beyond the embeddings keeps all of them.
    const auto dims = static_cast<std::size_t>(config_.preEncoderDims);
    const std::size_t kept = std::min(static_cast<std::size_t>(modelOutput_.chunkLength) * dims,
                                      modelOutput_.chunkEmbeddings.size());
    return stateUpdater_.streamingUpdate(state_,
                                         std::span<const float>(modelOutput_.chunkEmbeddings).first(kept),
                                         modelOutput_.predictions, leftContext, rightContext);
}

std::optional<DiarizerChunkResult> SortformerDiarizer::makeStreamingChunkLocked(std::stop_token stop) {
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    DiarizerChunkResult result;
    std::int64_t melLength = 0;
    while (nextChunkFeaturesLocked(chunkFeatures_, melLength)) {
        if (stop.stop_requested()) {
            throw platform::CancellationError();
        }
        const int left = diarizerChunkIndex_ == 0 ? 0 : config_.chunkLeftContext;
        StreamingUpdateResult update =
            runChunkLocked(chunkFeatures_, melLength, left, config_.chunkRightContext);
        result.finalizedPredictions.insert(result.finalizedPredictions.end(), update.confirmed.begin(),
                                           update.confirmed.end());
        result.finalizedFrameCount += static_cast<std::int64_t>(update.confirmedFrameCount());
        // Only the last chunk's look-ahead stands.
        result.tentativePredictions = std::move(update.tentative);
        ++diarizerChunkIndex_;
    }
    if (result.finalizedPredictions.empty()) {
        return std::nullopt;
    }
    result.startFrame = numFramesProcessed_;
    result.tentativeFrameCount =
        static_cast<std::int64_t>(result.tentativePredictions.size()) / std::max(config_.numSpeakers, 1);
    return result;
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processLocked(std::stop_token stop) {
    std::optional<DiarizerChunkResult> chunk = makeStreamingChunkLocked(stop);
    if (!chunk) {
        return std::nullopt;
    }
    numFramesProcessed_ += chunk->finalizedFrameCount;
    return timeline_->addChunk(*std::move(chunk));
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession() {
    std::lock_guard guard(mutex_);
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    if (finalized_) {
        return std::nullopt;
    }
    padAndEmitRemainingMelLocked();
    std::vector<float> collected;
    std::vector<float> tentative;
    bool yielded = false;
    while (std::optional<DiarizerChunkResult> chunk = makeStreamingChunkLocked(std::stop_token())) {
        yielded = true;
        collected.insert(collected.end(), chunk->finalizedPredictions.begin(),
                         chunk->finalizedPredictions.end());
        numFramesProcessed_ += chunk->finalizedFrameCount;
        tentative = std::move(chunk->tentativePredictions);
    }
    if (!yielded) {
        tentative = timeline_->tentativePredictions();
    }
    // At the end of the stream the look-ahead is final.
    collected.insert(collected.end(), tentative.begin(), tentative.end());
    numFramesProcessed_ += static_cast<std::int64_t>(tentative.size()) / std::max(config_.numSpeakers, 1);
    std::optional<DiarizerTimelineUpdate> update;
    if (!collected.empty()) {
        update = timeline_->addPredictions(std::move(collected), {});
    }
    timeline_->finalize();
    finalized_ = true;
    return update;
}

void SortformerDiarizer::reset() {
    std::lock_guard guard(mutex_);
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
    logger_.debug("Sortformer state reset");
}

void SortformerDiarizer::cleanup() {
    std::lock_guard guard(mutex_);
    models_.reset();
    state_.cleanup();
    resetBuffersLocked(false);
    logger_.info("Sortformer resources cleaned up");
}

} // namespace sonqua
