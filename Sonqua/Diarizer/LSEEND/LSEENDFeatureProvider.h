#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDInput.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDMetadata.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDState.h"
#include "Sonqua/Diarizer/LSEEND/StreamingChunkQueue.h"

namespace sonqua {

// The LS-EEND front end: audio of any rate is resampled to the model rate and queued; whole audio
// chunks become log-mel frames (base-10 logarithm, cumulative mean normalization) in a second queue;
// each model input is a window of mel frames with left and right context, sliding by one chunk, with
// the decoder mask that marks the model's warm-up frames. It carries the model's recurrent state
// between chunks and can snapshot and restore everything it holds. Every operation takes the object's
// lock for its whole duration; none calls another.
class LSEENDFeatureProvider {
public:
    struct Snapshot {
        // A deep copy.
        LSEENDState state;
        StreamingChunkQueue melQueue;
        StreamingChunkQueue audioQueue;
        std::vector<float> cmnMean;
        std::int64_t cmnCount = 0;
        std::size_t decoderMaskEnd = 0;
    };

    // A fresh front end, or one restored from a snapshot (whose state it then uses). Throws when
    // the input arrays cannot be made.
    explicit LSEENDFeatureProvider(const LSEENDMetadata& metadata,
                                   std::optional<Snapshot> restoringFrom = std::nullopt);

    // Model inputs waiting in the mel queue.
    std::size_t readyChunks() const;
    // Appends samples, resampled from `sampleRate` to the model rate when one is given and differs
    // (nothing given: they are at the model rate); with `eagerPreprocessing` they become mel frames
    // at once. Resampling errors throw and leave the queues unchanged.
    void enqueueAudio(std::span<const float> samples, std::optional<double> sampleRate,
                      bool eagerPreprocessing);
    // The whole file at the model rate, queued and turned into mel frames; the samples queued.
    std::size_t enqueueAudioFile(const std::filesystem::path& file);
    // Pads the stream with silence so that every real frame reaches the model with its full right
    // context and past the model's delay, and the audio forms whole chunks; `flush` computes mel frames.
    void drainRightContextWithSilence(bool flush);
    // The next model input (always the same object), or null when no window is complete. Throws
    // LSEENDError::invalidInputSize when a window does not fit the model's arrays.
    std::shared_ptr<LSEENDInput> emitNextChunk();
    Snapshot takeSnapshot() const;
    // Restores the queues and the normalization; also the model state (the snapshot's arrays become
    // the live ones) unless `keepingState`.
    void rollback(Snapshot snapshot, bool keepingState);
    // Back to the state after construction, in the same input object and arrays.
    void reset();

    const AudioConverter& converter() const { return converter_; }
    std::size_t flushSampleCount() const { return flushSampleCount_; }

private:
    void audioToMelLocked();

    mutable std::mutex mutex_;
    AudioMelSpectrogram melSpectrogram_;
    AudioConverter converter_;
    std::shared_ptr<LSEENDInput> input_;
    StreamingChunkQueue melQueue_;
    StreamingChunkQueue audioQueue_;
    std::vector<float> cmnMean_;
    std::int64_t cmnCount_ = 0;
    std::size_t decoderMaskEnd_ = 0;
    // convDelay zeros, then chunkSize ones.
    std::vector<float> decoderMask_;
    std::size_t flushSampleCount_;
    std::size_t chunkFrames_;
    std::size_t nMels_;
};

} // namespace sonqua
