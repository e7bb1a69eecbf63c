/*
 * Turns audio into model inputs in two stages, each with its own sliding queue. Whole audio chunks
 * become normalized log-mel frames, either as soon as they are queued or when the next input is
 * asked for. Each mel window is then paired with a slice of the decoder mask and loaded into one
 * reused input object, which also holds the recurrent state. Queues, running mean, mask position
 * and state describe the same point in the stream, so a snapshot captures them together.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDFeatureProvider.h"

#include <algorithm>

namespace sonqua {

namespace {

// The float nearest 0.43429446, one step below the float nearest 1 ÷ ln 10: natural to base-10 logs.
constexpr float lseendLog10Scale = 0.43429446f;
// Its natural logarithm is about -23.03, which lseendLog10Scale turns into -10.
constexpr float lseendLogFloor = 1e-10f;

// Negative sizes become 0 instead of wrapping to a huge unsigned number.
std::size_t lseendSize(int value) {
    return value > 0 ? static_cast<std::size_t>(value) : 0;
}

// With nFFT 512 and hopLength 160 the contexts are 256 + 96 = 352, which is nFFT - hopLength, so n
// hops plus both contexts hold exactly n FFT windows.
StreamingChunkQueue lseendAudioQueue(const LSEENDMetadata& metadata) {
    const int half = metadata.nFFT() / 2;
    return {lseendSize(metadata.chunkSize * metadata.subsampling * metadata.hopLength), lseendSize(half),
            lseendSize(half - metadata.hopLength), 1};
}

// The chunk equals the mel frames that one audio chunk yields, which keeps both queues in step.
StreamingChunkQueue lseendMelQueue(const LSEENDMetadata& metadata) {
    return {lseendSize(metadata.chunkSize * metadata.subsampling), lseendSize(metadata.contextSize),
            lseendSize(metadata.contextSize - metadata.subsampling + 1), lseendSize(metadata.nMels)};
}

std::vector<float> lseendDecoderMask(const LSEENDMetadata& metadata) {
    std::vector<float> mask(lseendSize(metadata.convDelay), 0.0f);
    mask.insert(mask.end(), lseendSize(metadata.chunkSize), 1.0f);
    return mask;
}

} // namespace

// The flush length covers the mel right context, the model delay and half an FFT window: hop 160,
// context 7, delay 9, subsampling 10 and nFFT 400 give 160 * 97 + 200 = 15720 samples.
LSEENDFeatureProvider::LSEENDFeatureProvider(const LSEENDMetadata& metadata,
                                             std::optional<Snapshot> restoringFrom)
    : melSpectrogram_(metadata.sampleRate, metadata.nMels, metadata.nFFT(), metadata.hopLength,
                      metadata.winLength, 0.0f, 1, lseendLogFloor, AudioMelSpectrogram::LogFloorMode::clamped,
                      true),
      converter_(static_cast<double>(metadata.sampleRate), false), melQueue_(lseendMelQueue(metadata)),
      audioQueue_(lseendAudioQueue(metadata)), cmnMean_(lseendSize(metadata.nMels), 0.0f),
      decoderMask_(lseendDecoderMask(metadata)),
      flushSampleCount_(
          lseendSize(metadata.hopLength * (metadata.contextSize + metadata.convDelay * metadata.subsampling) +
                     metadata.nFFT() / 2)),
      chunkFrames_(lseendSize(metadata.chunkSize)), nMels_(lseendSize(metadata.nMels)) {
    if (restoringFrom) {
        melQueue_ = std::move(restoringFrom->melQueue);
        audioQueue_ = std::move(restoringFrom->audioQueue);
        cmnMean_ = std::move(restoringFrom->cmnMean);
        cmnCount_ = restoringFrom->cmnCount;
        decoderMaskEnd_ = restoringFrom->decoderMaskEnd;
        input_ = std::make_shared<LSEENDInput>(metadata, std::move(restoringFrom->state));
    } else {
        input_ = std::make_shared<LSEENDInput>(metadata);
    }
}

// Audio still waiting in the audio queue is not counted until it has become mel frames.
std::size_t LSEENDFeatureProvider::readyChunks() const {
    std::lock_guard guard(mutex_);
    return melQueue_.readyChunks();
}

void LSEENDFeatureProvider::enqueueAudio(std::span<const float> samples, std::optional<double> sampleRate,
                                         bool eagerPreprocessing) {
    std::lock_guard guard(mutex_);
    const double targetRate = converter_.targetFormat().sampleRate;
    if (!sampleRate || samples.empty() || *sampleRate == targetRate) {
        audioQueue_.append(samples);
    } else {
        audioQueue_.append(converter_.resampleWithAVAudio(samples, *sampleRate, targetRate));
    }
    if (eagerPreprocessing) {
        audioToMelLocked();
    }
}

std::size_t LSEENDFeatureProvider::enqueueAudioFile(const std::filesystem::path& file) {
    const std::vector<float> samples = converter_.resampleAudioFile(file);
    std::lock_guard guard(mutex_);
    audioQueue_.append(samples);
    audioToMelLocked();
    return samples.size();
}

void LSEENDFeatureProvider::drainRightContextWithSilence(bool flush) {
    std::lock_guard guard(mutex_);
    audioQueue_.append(flushSampleCount_, 0.0f);
    const std::size_t unread = audioQueue_.unreadFloats();
    const std::size_t chunk = audioQueue_.chunkFloats;
    if (chunk > 0) {
        const std::size_t past = unread > audioQueue_.contextFloats ? unread - audioQueue_.contextFloats : 0;
        // The outer modulo keeps an exact fit from gaining a whole extra chunk. With chunk 1000,
        // past 2400 gets 600 zeros, and past 3000 gets none.
        audioQueue_.append((chunk - past % chunk) % chunk, 0.0f);
    }
    if (flush) {
        audioToMelLocked();
    }
}

// The caller must hold mutex_; it is not recursive, so locking it again here would hang.
void LSEENDFeatureProvider::audioToMelLocked() {
    const auto stretch = audioQueue_.popAllChunks();
    if (!stretch) {
        return;
    }
    auto result =
        melSpectrogram_.computeFlatTransposed(*stretch, 0, AudioMelSpectrogram::PaddingMode::prePadded);
    platform::UninitializedFloats& mel = result.mel;
    mel.resize(static_cast<std::size_t>(result.melLength) * nMels_);
    for (float& value : mel) {
        value *= lseendLog10Scale;
    }
    // Cumulative mean normalization: each frame less the mean of every frame so far, itself included.
    for (std::size_t offset = 0; offset < mel.size(); offset += nMels_) {
        // Counting first makes the first divisor 1, so the first frame normalizes to zero. Band
        // values 2 then 4 give means 2 and 3, and outputs 0 and 1. The mean carries over between
        // calls, and padded silence moves it too.
        ++cmnCount_;
        const auto count = static_cast<float>(cmnCount_);
        for (std::size_t band = 0; band < nMels_; ++band) {
            cmnMean_[band] += (mel[offset + band] - cmnMean_[band]) / count;
            mel[offset + band] -= cmnMean_[band];
        }
    }
    melQueue_.append(mel);
}

// The returned object is overwritten by the next call, so run the model on it before asking again.
std::shared_ptr<LSEENDInput> LSEENDFeatureProvider::emitNextChunk() {
    std::lock_guard guard(mutex_);
    audioToMelLocked();
    const auto window = melQueue_.popNextChunk();
    if (!window) {
        return nullptr;
    }
    // The mask slice slides by one chunk and stops at the all-ones end. With convDelay 9 and
    // chunkSize 5, the ends are 5, 10 and 14, and the warm-up counts 5, 4 and 0.
    const std::size_t end = std::min(decoderMask_.size(), decoderMaskEnd_ + chunkFrames_);
    decoderMaskEnd_ = end;
    const std::size_t begin = end >= chunkFrames_ ? end - chunkFrames_ : 0;
    const std::span<const float> mask(decoderMask_.data() + begin, end - begin);
    input_->loadInputs(*window, mask, static_cast<int>(std::min(chunkFrames_, decoderMask_.size() - end)));
    return input_;
}

// The state arrays also serve as output backings, so without a deep copy the next prediction could
// change the snapshot.
LSEENDFeatureProvider::Snapshot LSEENDFeatureProvider::takeSnapshot() const {
    std::lock_guard guard(mutex_);
    return {input_->state().copy(), melQueue_, audioQueue_, cmnMean_, cmnCount_, decoderMaskEnd_};
}

void LSEENDFeatureProvider::rollback(Snapshot snapshot, bool keepingState) {
    std::lock_guard guard(mutex_);
    if (!keepingState) {
        input_->setState(std::move(snapshot.state));
    }
    melQueue_ = std::move(snapshot.melQueue);
    audioQueue_ = std::move(snapshot.audioQueue);
    cmnMean_ = std::move(snapshot.cmnMean);
    cmnCount_ = snapshot.cmnCount;
    decoderMaskEnd_ = snapshot.decoderMaskEnd;
}

void LSEENDFeatureProvider::reset() {
    std::lock_guard guard(mutex_);
    std::fill(cmnMean_.begin(), cmnMean_.end(), 0.0f);
    // The count must restart with the mean, or new frames would barely move it; mask position 0
    // makes the warm-up run again.
    cmnCount_ = 0;
    decoderMaskEnd_ = 0;
    melQueue_.reset();
    audioQueue_.reset();
    input_->resetState();
}

} // namespace sonqua
