#include <algorithm>
#include <cmath>

#include "Sonqua/Diarizer/Sortformer/SortformerDiarizer.h"

// The streaming diarizer's incremental mel stream: audio becomes mel frames as soon as each frame's
// whole window has arrived, and mel frames become model chunks once their look-ahead is complete.
// Consumed audio and features are dropped as they go, so the buffers stay a chunk or so long.
namespace sonqua {

void SortformerDiarizer::resetMelStreamLocked() {
    featureBuffer_.clear();
    startFeat_ = 0;
    lastAudioSample_ = 0;
    melFramesEmitted_ = 0;
    melInputExhausted_ = false;
    warnedDroppedAudio_ = false;
    realSamplesReceived_ = 0;
    // The left half of the first centred analysis frame.
    audioBuffer_.assign(static_cast<std::size_t>(melSpectrogram_.nFFT() / 2), 0.0f);
}

void SortformerDiarizer::resetBuffersLocked(bool keepingSpeakers) {
    resetMelStreamLocked();
    diarizerChunkIndex_ = 0;
    numFramesProcessed_ = 0;
    finalized_ = false;
    timeline_->reset(keepingSpeakers);
    featureBuffer_.reserve(
        static_cast<std::size_t>(std::max(config_.chunkMelFrames() + config_.coreFrames(), 0)) *
        static_cast<std::size_t>(std::max(config_.melFeatures, 0)));
}

void SortformerDiarizer::preprocessAudioToFeaturesLocked() {
    const std::int64_t halfWindow = config_.melWindow / 2;
    if (melInputExhausted_ || realSamplesReceived_ < halfWindow) {
        return;
    }
    // A frame is ready once its whole window has arrived.
    const std::int64_t available = (realSamplesReceived_ - halfWindow) / config_.melStride + 1;
    if (available > melFramesEmitted_) {
        emitMelFramesLocked(available - melFramesEmitted_);
    }
}

void SortformerDiarizer::emitMelFramesLocked(std::int64_t frameCount) {
    const AudioMelSpectrogram::FlatResult features = melSpectrogram_.computeFlatTransposed(
        audioBuffer_, lastAudioSample_, AudioMelSpectrogram::PaddingMode::prePadded, frameCount);
    const std::size_t values =
        std::min(static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(config_.melFeatures),
                 features.mel.size());
    featureBuffer_.insert(featureBuffer_.end(), features.mel.begin(),
                          features.mel.begin() + static_cast<std::ptrdiff_t>(values));
    const std::size_t consumed =
        std::min(static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(config_.melStride),
                 audioBuffer_.size());
    if (consumed > 0) {
        lastAudioSample_ = audioBuffer_[consumed - 1];
        audioBuffer_.erase(audioBuffer_.begin(),
                           audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    melFramesEmitted_ += frameCount;
}

void SortformerDiarizer::padAndEmitRemainingMelLocked() {
    if (melInputExhausted_) {
        return;
    }
    melInputExhausted_ = true;
    if (realSamplesReceived_ <= 0) {
        return;
    }
    const std::int64_t nFFT = melSpectrogram_.nFFT();
    const std::int64_t finalFrames =
        (realSamplesReceived_ + nFFT - config_.melWindow) / config_.melStride + 1;
    if (finalFrames <= melFramesEmitted_) {
        return;
    }
    // The padding continues the signal so that it vanishes after pre-emphasis.
    const float last = audioBuffer_.empty() ? 0.0f : audioBuffer_.back();
    float value = last;
    for (std::int64_t k = 0; k < nFFT / 2; ++k) {
        value *= AudioMelSpectrogram::defaultPreemph;
        audioBuffer_.push_back(value);
    }
    emitMelFramesLocked(finalFrames - melFramesEmitted_);
}

bool SortformerDiarizer::nextChunkFeaturesLocked(std::vector<float>& chunk, std::int64_t& melLength) {
    const std::int64_t features = std::max(config_.melFeatures, 1);
    const std::int64_t core = config_.coreFrames();
    const std::int64_t left = static_cast<std::int64_t>(config_.chunkLeftContext) * config_.subsamplingFactor;
    const std::int64_t right =
        static_cast<std::int64_t>(config_.chunkRightContext) * config_.subsamplingFactor;
    const std::int64_t available = static_cast<std::int64_t>(featureBuffer_.size()) / features;
    const std::int64_t end = std::min(available, startFeat_ + core);
    if (startFeat_ >= end || available < end + right) {
        return false;
    }
    const std::int64_t leftOffset = std::min(startFeat_, left);
    const std::int64_t first = startFeat_ - leftOffset;
    chunk.assign(featureBuffer_.begin() + static_cast<std::ptrdiff_t>(first * features),
                 featureBuffer_.begin() + static_cast<std::ptrdiff_t>((end + right) * features));
    melLength = end + right - first;
    startFeat_ = end;
    // Keep exactly the left context before the next core.
    if (end - left >= 1) {
        featureBuffer_.erase(featureBuffer_.begin(),
                             featureBuffer_.begin() + static_cast<std::ptrdiff_t>((end - left) * features));
        startFeat_ -= end - left;
    }
    return true;
}

} // namespace sonqua
