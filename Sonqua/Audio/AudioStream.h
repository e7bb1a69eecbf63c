#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <shared_mutex>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Concurrency/TaskPriority.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioPCMBuffer.h"
#include "Platform/Media/AudioSampleBuffer.h"
#include "Sonqua/Audio/AudioConverter.h"

namespace sonqua {

// Why an AudioStream cannot be made. It has no texts of its own: its description is the generic one
// naming the case's number.
class AudioStreamError : public platform::Error {
public:
    enum class Case { bufferTooSmall, invalidChunkSkip, invalidChunkDuration };

    explicit AudioStreamError(Case errorCase);

    Case errorCase() const { return case_; }

    friend bool operator==(const AudioStreamError& a, const AudioStreamError& b) {
        return a.case_ == b.case_;
    }

private:
    Case case_;
};

enum class AudioStreamChunkingStrategy {
    // Chunks are taken from the front of the buffer, each full-length one skipSize after the one
    // before; on overflow the oldest samples are dropped.
    useFixedSkip,
    // Each chunk is the newest samples held; after a full-length chunk only the newest overlapSize
    // samples stay, so samples arriving faster than chunks are taken are skipped.
    useMostRecent,
};

enum class AudioStreamStartupStrategy {
    // As if overlapSize samples of silence had been written: the first chunk comes after skipSize
    // samples and begins with that silence.
    startSilent,
    // The first chunk comes after skipSize samples and is that long; each next one is skipSize longer
    // until it reaches chunkSize.
    rampUpChunkSize,
    // The first chunk comes once chunkSize samples are held.
    waitForFullChunk,
};

// Turns audio arriving in pieces of any length (float samples, PCM buffers, sample buffers, each
// optionally stamped with the stream time its last sample ends at) into chunks of a fixed length at
// one rate, consecutive chunks overlapping by a fixed amount, each with the stream time of its first
// sample. Chunks go to the bound callback as soon as they are complete, or wait to be pulled.
//
// Thread-safe: a reader-writer lock guards the buffer. A synchronous callback runs on the writing
// thread with no lock held, so it may call anything on the stream (unbind, pull, even write); with one
// writer it sees chunks in stream order.
class AudioStream {
public:
    // A chunk and the stream time of its first sample, in seconds. A synchronous callback may throw;
    // the error leaves write().
    using Callback = std::function<void(std::vector<float> chunk, double chunkStartTime)>;

    struct Chunk {
        std::vector<float> chunk;
        double chunkStartTime = 0;
    };

    // Seconds become samples rounded half away from zero. chunkSkip defaults to chunkDuration (no
    // overlap), bufferCapacitySeconds to chunkDuration + chunkSkip. Throws AudioStreamError, tested in
    // this order: invalidChunkDuration when a chunk is under one sample (a rate that is not positive,
    // or a product with it that is not finite or does not fit 64 bits, counts as such),
    // invalidChunkSkip when the skip is under one sample or longer than a chunk, bufferTooSmall when
    // the capacity holds less than one chunk.
    AudioStream(double chunkDuration, std::optional<double> chunkSkip, double streamStartTime,
                AudioStreamChunkingStrategy chunkingStrategy, AudioStreamStartupStrategy startupStrategy,
                double sampleRate, std::optional<double> bufferCapacitySeconds);
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    double sampleRate() const { return sampleRate_; }
    double chunkDuration() const { return chunkDuration_; }
    double chunkSkip() const { return chunkSkip_; }
    std::int64_t chunkSize() const { return chunkSize_; }
    std::int64_t skipSize() const { return skipSize_; }
    AudioStreamChunkingStrategy chunkingStrategy() const { return chunkingStrategy_; }
    double chunkOverlap() const { return chunkDuration_ - chunkSkip_; }
    std::int64_t overlapSize() const { return chunkSize_ - skipSize_; }
    bool hasNewChunk() const;

    // Each bind replaces the callback bound before.
    void bind(Callback callback);
    // The chunk converted to `Collection` (any container constructible from two float iterators).
    template <class Collection, class Function> void bind(Function callback) {
        bind(Callback([callback = std::move(callback)](std::vector<float> chunk, double start) {
            callback(toCollection<Collection>(std::move(chunk)), start);
        }));
    }
    // Each chunk is handed to `callback` on a detached thread of its own and write() returns at once,
    // so chunks may be handled concurrently and finish in any order. The callback is not to fail: an
    // error it throws anyway has nowhere to go and is dropped. `priority` is carried, not acted on.
    void bind(platform::TaskPriority priority, Callback callback);
    template <class Collection, class Function>
    void bind(platform::TaskPriority priority, Function callback) {
        bind(priority, Callback([callback = std::move(callback)](std::vector<float> chunk, double start) {
                 callback(toCollection<Collection>(std::move(chunk)), start);
             }));
    }
    void unbind();

    // Appends samples at sampleRate, then hands every ready chunk to the callback. `atTime` is the
    // stream time just after the block's last sample: a later time inserts silence first, an earlier
    // one overwrites the newest samples held. An empty block changes nothing. Throws what the
    // callback throws (the samples stay appended), and std::invalid_argument, changing nothing, for a
    // time whose product with the rate is not finite or does not fit 64 bits.
    void write(std::span<const float> samples, std::optional<double> atTime = std::nullopt);
    // Any other range of floats is copied first.
    template <std::ranges::input_range Samples>
    requires(!std::convertible_to<const Samples&, std::span<const float>>) void write(
        const Samples& samples, std::optional<double> atTime = std::nullopt) {
        const std::vector<float> copied(std::ranges::begin(samples), std::ranges::end(samples));
        write(std::span<const float>(copied), atTime);
    }
    // Converted to mono at sampleRate first (a buffer already in that format is taken as it is);
    // conversion errors (AudioConverterError) leave before anything is written.
    void write(const platform::AudioPCMBuffer& buffer, std::optional<double> atTime = std::nullopt);
    void write(const platform::AudioSampleBuffer& buffer, std::optional<double> atTime = std::nullopt);

    // Takes the next ready chunk, if there is one.
    std::optional<Chunk> readChunkIfAvailable();
    // Takes the next ready chunk and returns what `body` (chunk as `Collection`, start time) returns;
    // nothing (false for a body returning void) when no chunk is ready. An error of `body` passes on;
    // the chunk is consumed all the same.
    template <class Collection = std::vector<float>, class Function>
    auto withChunkIfAvailable(Function&& body) {
        using Result = std::invoke_result_t<Function&, Collection, double>;
        auto taken = readChunkIfAvailable();
        if constexpr (std::is_void_v<Result>) {
            if (!taken) {
                return false;
            }
            body(toCollection<Collection>(std::move(taken->chunk)), taken->chunkStartTime);
            return true;
        } else {
            if (!taken) {
                return std::optional<Result>();
            }
            return std::optional<Result>(
                body(toCollection<Collection>(std::move(taken->chunk)), taken->chunkStartTime));
        }
    }

private:
    template <class Collection> static Collection toCollection(std::vector<float>&& chunk) {
        if constexpr (std::is_same_v<Collection, std::vector<float>>) {
            return std::move(chunk);
        } else {
            return Collection(chunk.begin(), chunk.end());
        }
    }

    void replaceCallback(std::shared_ptr<const Callback> callback);
    std::shared_ptr<const Callback> currentCallback() const;
    void emitChunks();
    // The rest run with the lock held exclusively.
    std::optional<Chunk> takeChunkLocked();
    void forgetOldestLocked(std::int64_t count);
    std::int64_t prepareToAppendLocked(std::int64_t count, std::int64_t cap, std::int64_t target);
    std::int64_t appendTargetLocked() const;
    void appendLocked(std::span<const float> samples);
    void appendZerosLocked(std::int64_t zeros, std::int64_t following);

    const double sampleRate_;
    const double chunkDuration_;
    const double chunkSkip_;
    const std::int64_t chunkSize_;
    const std::int64_t skipSize_;
    const std::int64_t bufferLength_;
    const AudioStreamChunkingStrategy chunkingStrategy_;
    const AudioConverter converter_;

    mutable std::shared_mutex mutex_;
    std::int64_t writeIndex_;
    std::shared_ptr<const Callback> callback_;
    std::int64_t temporaryChunkSize_;
    double bufferStartTime_;
    std::vector<float> buffer_;
};

} // namespace sonqua
