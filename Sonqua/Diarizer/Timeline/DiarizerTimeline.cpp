#include "Sonqua/Diarizer/Timeline/DiarizerTimeline.h"

#include <cmath>
#include <limits>

namespace sonqua {

namespace {

constexpr float missingProbability = std::numeric_limits<float>::quiet_NaN();

} // namespace

DiarizerTimeline::DiarizerTimeline(DiarizerTimelineConfig config)
    : config_(config), scratches_(scratchCount(config)) {}

DiarizerTimeline::DiarizerTimeline(std::vector<float> finalizedPredictions,
                                   std::vector<float> tentativePredictions, DiarizerTimelineConfig config,
                                   bool isComplete)
    : DiarizerTimeline(config) {
    rebuild(std::move(finalizedPredictions), std::move(tentativePredictions), false, isComplete);
}

DiarizerTimeline::DiarizerTimeline(std::vector<float> allPredictions, DiarizerTimelineConfig config,
                                   bool isComplete)
    : DiarizerTimeline(std::move(allPredictions), {}, config, isComplete) {}

std::size_t DiarizerTimeline::scratchCount(const DiarizerTimelineConfig& config) {
    return config.numSpeakers > 0 ? static_cast<std::size_t>(config.numSpeakers) : 0;
}

std::int64_t DiarizerTimeline::frameCount(std::size_t values) const {
    return config_.numSpeakers > 0 ? static_cast<std::int64_t>(values) / config_.numSpeakers : 0;
}

std::vector<float> DiarizerTimeline::finalizedPredictions() const {
    std::lock_guard guard(mutex_);
    return finalizedPredictions_;
}

std::vector<float> DiarizerTimeline::tentativePredictions() const {
    std::lock_guard guard(mutex_);
    return tentativePredictions_;
}

std::int64_t DiarizerTimeline::numFinalizedFrames() const {
    std::lock_guard guard(mutex_);
    return finalizedCursorFrame_;
}

std::int64_t DiarizerTimeline::numTentativeFrames() const {
    std::lock_guard guard(mutex_);
    return frameCount(tentativePredictions_.size());
}

std::int64_t DiarizerTimeline::numFrames() const {
    std::lock_guard guard(mutex_);
    return finalizedCursorFrame_ + frameCount(tentativePredictions_.size());
}

float DiarizerTimeline::finalizedDuration() const {
    return static_cast<float>(numFinalizedFrames()) * config_.frameDurationSeconds;
}

float DiarizerTimeline::tentativeDuration() const {
    return static_cast<float>(numTentativeFrames()) * config_.frameDurationSeconds;
}

float DiarizerTimeline::duration() const {
    return static_cast<float>(numFrames()) * config_.frameDurationSeconds;
}

DiarizerTimeline::Speakers DiarizerTimeline::speakers() const {
    std::lock_guard guard(mutex_);
    return speakers_;
}

bool DiarizerTimeline::hasSegments() const {
    std::lock_guard guard(mutex_);
    for (const auto& [slot, speaker] : speakers_) {
        if (speaker->hasSegments()) {
            return true;
        }
    }
    return false;
}

DiarizerTimelineUpdate DiarizerTimeline::addPredictions(std::vector<float> finalizedPredictions,
                                                        std::vector<float> tentativePredictions) {
    std::lock_guard guard(mutex_);
    DiarizerChunkResult chunk;
    chunk.startFrame = finalizedCursorFrame_;
    chunk.finalizedFrameCount = frameCount(finalizedPredictions.size());
    chunk.tentativeFrameCount = frameCount(tentativePredictions.size());
    chunk.finalizedPredictions = std::move(finalizedPredictions);
    chunk.tentativePredictions = std::move(tentativePredictions);
    return addChunkLocked(std::move(chunk));
}

DiarizerTimelineUpdate DiarizerTimeline::addChunk(DiarizerChunkResult chunk) {
    std::lock_guard guard(mutex_);
    return addChunkLocked(std::move(chunk));
}

DiarizerTimelineUpdate DiarizerTimeline::addChunkLocked(DiarizerChunkResult chunk) {
    verifyPredictionCounts(chunk.finalizedPredictions, chunk.tentativePredictions);
    if (config_.maxStoredFrames != 0) {
        finalizedPredictions_.insert(finalizedPredictions_.end(), chunk.finalizedPredictions.begin(),
                                     chunk.finalizedPredictions.end());
        trimPredictions();
    }
    tentativePredictions_ = chunk.tentativePredictions;
    for (const auto& [slot, speaker] : speakers_) {
        speaker->clearTentative(true);
    }
    DiarizerTimelineUpdate update;
    updateSegments(chunk.finalizedPredictions, true, false, update.finalizedSegments,
                   update.tentativeSegments);
    finalizedCursorFrame_ += chunk.finalizedFrameCount;
    updateSegments(chunk.tentativePredictions, false, true, update.finalizedSegments,
                   update.tentativeSegments);
    update.chunkResult = std::move(chunk);
    return update;
}

void DiarizerTimeline::finalize() {
    std::lock_guard guard(mutex_);
    finalizeLocked();
}

void DiarizerTimeline::finalizeLocked() {
    finalizedPredictions_.insert(finalizedPredictions_.end(), tentativePredictions_.begin(),
                                 tentativePredictions_.end());
    finalizedCursorFrame_ += frameCount(tentativePredictions_.size());
    tentativePredictions_.clear();
    for (const auto& [slot, speaker] : speakers_) {
        speaker->finalize();
    }
    trimPredictions();
}

void DiarizerTimeline::reset(bool keepingSpeakers) {
    std::lock_guard guard(mutex_);
    resetLocked(keepingSpeakers);
}

void DiarizerTimeline::resetKeepingSpeakersWhere(const std::function<bool(const DiarizerSpeaker&)>& keeps) {
    std::lock_guard guard(mutex_);
    resetPredictionsLocked();
    std::erase_if(speakers_, [&keeps](const auto& entry) { return !keeps(*entry.second); });
    for (const auto& [slot, speaker] : speakers_) {
        speaker->reset();
    }
}

void DiarizerTimeline::resetLocked(bool keepingSpeakers) {
    resetPredictionsLocked();
    if (!keepingSpeakers) {
        speakers_.clear();
        return;
    }
    for (const auto& [slot, speaker] : speakers_) {
        speaker->reset();
    }
}

void DiarizerTimeline::resetPredictionsLocked() {
    finalizedPredictions_.clear();
    tentativePredictions_.clear();
    finalizedCursorFrame_ = 0;
    scratches_.assign(scratchCount(config_), SegmentScratch());
}

DiarizerTimelineUpdate DiarizerTimeline::rebuild(std::vector<float> finalizedPredictions,
                                                 std::vector<float> tentativePredictions,
                                                 bool keepingSpeakers, bool isComplete) {
    std::lock_guard guard(mutex_);
    verifyPredictionCounts(finalizedPredictions, tentativePredictions);
    resetLocked(keepingSpeakers);
    finalizedPredictions_ = finalizedPredictions;
    tentativePredictions_ = tentativePredictions;
    DiarizerTimelineUpdate update;
    updateSegments(finalizedPredictions, true, false, update.finalizedSegments, update.tentativeSegments);
    finalizedCursorFrame_ = frameCount(finalizedPredictions.size());
    updateSegments(tentativePredictions, false, true, update.finalizedSegments, update.tentativeSegments);
    if (isComplete) {
        finalizeLocked();
    } else {
        trimPredictions();
    }
    update.chunkResult.startFrame = 0;
    update.chunkResult.finalizedFrameCount = frameCount(finalizedPredictions.size());
    update.chunkResult.tentativeFrameCount = frameCount(tentativePredictions.size());
    update.chunkResult.finalizedPredictions = std::move(finalizedPredictions);
    update.chunkResult.tentativePredictions = std::move(tentativePredictions);
    return update;
}

float DiarizerTimeline::probability(std::int64_t speaker, std::int64_t frame) const {
    std::lock_guard guard(mutex_);
    const std::int64_t storedFrames = frameCount(finalizedPredictions_.size());
    const std::int64_t firstStored = finalizedCursorFrame_ - storedFrames;
    if (speaker < 0 || speaker >= config_.numSpeakers || frame < firstStored ||
        frame >= finalizedCursorFrame_) {
        return missingProbability;
    }
    return finalizedPredictions_[static_cast<std::size_t>((frame - firstStored) * config_.numSpeakers +
                                                          speaker)];
}

float DiarizerTimeline::tentativeProbability(std::int64_t speaker, std::int64_t frame) const {
    std::lock_guard guard(mutex_);
    const std::int64_t frames = frameCount(tentativePredictions_.size());
    if (speaker < 0 || speaker >= config_.numSpeakers || frame < finalizedCursorFrame_ ||
        frame - finalizedCursorFrame_ >= frames) {
        return missingProbability;
    }
    return tentativePredictions_[static_cast<std::size_t>(
        (frame - finalizedCursorFrame_) * config_.numSpeakers + speaker)];
}

void DiarizerTimeline::trimPredictions() {
    if (!config_.maxStoredFrames) {
        return;
    }
    const std::int64_t kept = std::max<std::int64_t>(*config_.maxStoredFrames, 0) * config_.numSpeakers;
    const auto stored = static_cast<std::int64_t>(finalizedPredictions_.size());
    if (stored > kept) {
        finalizedPredictions_.erase(finalizedPredictions_.begin(),
                                    finalizedPredictions_.begin() +
                                        static_cast<std::ptrdiff_t>(stored - kept));
    }
}

void DiarizerTimeline::verifyPredictionCounts(std::span<const float> finalized,
                                              std::span<const float> tentative) const {
    // Without a slot only an empty array lines up.
    const auto aligned = [this](std::size_t count) {
        return config_.numSpeakers > 0 ? count % static_cast<std::size_t>(config_.numSpeakers) == 0
                                       : count == 0;
    };
    if (!aligned(finalized.size())) {
        throw DiarizerTimelineError::misalignedFinalized(static_cast<std::int64_t>(finalized.size()),
                                                         config_.numSpeakers);
    }
    if (!aligned(tentative.size())) {
        throw DiarizerTimelineError::misalignedTentative(static_cast<std::int64_t>(tentative.size()),
                                                         config_.numSpeakers);
    }
}

} // namespace sonqua
