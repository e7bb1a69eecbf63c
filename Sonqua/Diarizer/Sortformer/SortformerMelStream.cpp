/*
 * Turns audio that arrives in pieces into mel frames and then into model chunks with context.
 * append() buffers samples and computes the frames they complete, finish() pads the tail once, and
 * nextChunk() is called until it returns false to drain the frames. Both buffers are trimmed from
 * the front, so framesEmitted_ counts over the whole stream while startFrame_ is an index into
 * what is still buffered. Drain before reset(), which discards frames not yet taken.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerMelStream.h"

#include <algorithm>

#include "Sonqua/Diarizer/Sortformer/SortformerMelSpectrogram.h"

namespace sonqua {

SortformerMelStream::SortformerMelStream(const SortformerConfig& config)
    : config_(config), melSpectrogram_(makeSortformerMelSpectrogram(config)) {
    reset();
}

void SortformerMelStream::reset() {
    features_.clear();
    features_.reserve(static_cast<std::size_t>(std::max(config_.chunkMelFrames() + config_.coreFrames(), 0)) *
                      static_cast<std::size_t>(std::max(config_.melFeatures, 0)));
    startFrame_ = 0;
    lastAudioSample_ = 0;
    framesEmitted_ = 0;
    finished_ = false;
    samplesReceived_ = 0;
    // The left half of the first centred analysis frame.
    audio_.assign(static_cast<std::size_t>(melSpectrogram_.nFFT() / 2), 0.0f);
}

void SortformerMelStream::append(std::span<const float> samples) {
    if (finished_) {
        return;
    }
    audio_.insert(audio_.end(), samples.begin(), samples.end());
    samplesReceived_ += static_cast<std::int64_t>(samples.size());
    emitReadyFrames();
}

void SortformerMelStream::emitReadyFrames() {
    const std::int64_t halfWindow = config_.melWindow / 2;
    if (samplesReceived_ < halfWindow) {
        return;
    }
    // A frame is ready once its whole window has arrived.
    const std::int64_t available = (samplesReceived_ - halfWindow) / config_.melStride + 1;
    // With window 400 and hop 160, 200 samples complete the first frame and 360 the second.
    // Subtracting framesEmitted_ leaves just the new ones, however the audio was split.
    if (available > framesEmitted_) {
        emitFrames(available - framesEmitted_);
    }
}

void SortformerMelStream::emitFrames(std::int64_t frameCount) {
    const AudioMelSpectrogram::FlatResult frames = melSpectrogram_.computeFlatTransposed(
        audio_, lastAudioSample_, AudioMelSpectrogram::PaddingMode::prePadded, frameCount);
    const std::size_t values =
        std::min(static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(config_.melFeatures),
                 frames.mel.size());
    features_.insert(features_.end(), frames.mel.begin(),
                     frames.mel.begin() + static_cast<std::ptrdiff_t>(values));
    // Only whole hops leave the buffer; the samples after them stay because later windows overlap
    // them.
    const std::size_t consumed = std::min(
        static_cast<std::size_t>(frameCount) * static_cast<std::size_t>(config_.melStride), audio_.size());
    if (consumed > 0) {
        // Pre-emphasis of the next batch needs the sample just before the buffer, so it is saved
        // before the erase.
        lastAudioSample_ = audio_[consumed - 1];
        audio_.erase(audio_.begin(), audio_.begin() + static_cast<std::ptrdiff_t>(consumed));
    }
    framesEmitted_ += frameCount;
}

void SortformerMelStream::finish() {
    if (finished_) {
        return;
    }
    // Set even when no audio came, so that later append() calls are ignored until reset().
    finished_ = true;
    if (samplesReceived_ <= 0) {
        return;
    }
    const std::int64_t nFFT = melSpectrogram_.nFFT();
    const std::int64_t finalFrames = (samplesReceived_ + nFFT - config_.melWindow) / config_.melStride + 1;
    // 16000 samples with a 512-point transform, window 400 and hop 160 end at 16112 / 160 + 1 =
    // 101 frames, where append() had reached 99.
    if (finalFrames <= framesEmitted_) {
        return;
    }
    // The padding continues the signal so that it vanishes after pre-emphasis.
    float value = audio_.empty() ? 0.0f : audio_.back();
    // The factor must equal the pre-emphasis the spectrogram was built with: after a last sample
    // of 1 come 0.97 and 0.9409, and 0.9409 - 0.97 * 0.97 is 0.
    for (std::int64_t k = 0; k < nFFT / 2; ++k) {
        value *= AudioMelSpectrogram::defaultPreemph;
        audio_.push_back(value);
    }
    emitFrames(finalFrames - framesEmitted_);
}

bool SortformerMelStream::nextChunk(std::vector<float>& chunk, std::int64_t& melLength) {
    const std::int64_t bands = std::max(config_.melFeatures, 1);
    const std::int64_t core = config_.coreFrames();
    const std::int64_t left = static_cast<std::int64_t>(config_.chunkLeftContext) * config_.subsamplingFactor;
    const std::int64_t right =
        static_cast<std::int64_t>(config_.chunkRightContext) * config_.subsamplingFactor;
    const std::int64_t available = static_cast<std::int64_t>(features_.size()) / bands;
    const std::int64_t end = std::min(available, startFrame_ + core);
    // With a right context, a core cut short by the buffered frames fails the second test and
    // waits for more.
    if (startFrame_ >= end || available < end + right) {
        return false;
    }
    const std::int64_t leftOffset = std::min(startFrame_, left);
    const std::int64_t first = startFrame_ - leftOffset;
    chunk.assign(features_.begin() + static_cast<std::ptrdiff_t>(first * bands),
                 features_.begin() + static_cast<std::ptrdiff_t>((end + right) * bands));
    melLength = end + right - first;
    startFrame_ = end;
    // Keep exactly the left context before the next core.
    if (end - left >= 1) {
        // With left 8, core 48 and right 56, the first chunk has 104 frames; 40 are then erased
        // and startFrame_ drops from 48 to 8, so later chunks have 112.
        features_.erase(features_.begin(),
                        features_.begin() + static_cast<std::ptrdiff_t>((end - left) * bands));
        startFrame_ -= end - left;
    }
    return true;
}

} // namespace sonqua
