/*
 * Cuts audio blocks of any length into chunks through one flat float buffer, where writeIndex_
 * counts the samples held and bufferStartTime_ is the stream time of index 0. A stamped write
 * first lines the block up, by adding silence or stepping back over held samples, and then appends
 * it under the exclusive lock. With the lock released, it hands ready chunks to the callback;
 * without one they stay buffered for a pull until overflow pushes them out. Code that shifts
 * samples must change writeIndex_ and bufferStartTime_ together, or later chunk times and stamps
 * go wrong.
 */
#include "Sonqua/Audio/AudioStream.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace sonqua {
namespace {

using Case = AudioStreamError::Case;

// round(seconds × rate), halves away from zero; nothing when that is not finite or does not fit.
std::optional<std::int64_t> streamSampleCount(double seconds, double rate) {
    const double samples = std::round(seconds * rate);
    // 2^63 is exact in double; every double below it converts.
    if (!std::isfinite(samples) || samples < -9223372036854775808.0 || samples >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(samples);
}

// Runs before the other two size checks, which can therefore rely on a finite, positive rate.
std::int64_t checkedChunkSize(double chunkDuration, double sampleRate) {
    if (!std::isfinite(sampleRate) || sampleRate <= 0) {
        throw AudioStreamError(Case::invalidChunkDuration);
    }
    const auto size = streamSampleCount(chunkDuration, sampleRate);
    if (!size || *size < 1) {
        throw AudioStreamError(Case::invalidChunkDuration);
    }
    return *size;
}

// A skip longer than the chunk would make overlapSize() negative and leave samples between chunks
// that no chunk contains.
std::int64_t checkedSkipSize(double chunkSkip, double sampleRate, std::int64_t chunkSize) {
    const auto size = streamSampleCount(chunkSkip, sampleRate);
    if (!size || *size < 1 || *size > chunkSize) {
        throw AudioStreamError(Case::invalidChunkSkip);
    }
    return *size;
}

std::int64_t checkedBufferLength(double capacitySeconds, double sampleRate, std::int64_t chunkSize) {
    const auto length = streamSampleCount(capacitySeconds, sampleRate);
    if (!length || *length < chunkSize) {
        throw AudioStreamError(Case::bufferTooSmall);
    }
    return *length;
}

std::int64_t checkedStreamSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        throw std::invalid_argument("stream time out of range");
    }
    return sum;
}

} // namespace

// The sizes are initialised in the order the members are declared, since each check uses values
// set before it. A 1 s chunk with a 0.5 s skip at 16000 Hz gives 16000, 8000 and, by default, a
// buffer of 24000 samples.
AudioStream::AudioStream(double chunkDuration, std::optional<double> chunkSkip, double streamStartTime,
                         AudioStreamChunkingStrategy chunkingStrategy,
                         AudioStreamStartupStrategy startupStrategy, double sampleRate,
                         std::optional<double> bufferCapacitySeconds)
    : sampleRate_(sampleRate), chunkDuration_(chunkDuration), chunkSkip_(chunkSkip.value_or(chunkDuration)),
      chunkSize_(checkedChunkSize(chunkDuration_, sampleRate_)),
      skipSize_(checkedSkipSize(chunkSkip_, sampleRate_, chunkSize_)),
      bufferLength_(checkedBufferLength(bufferCapacitySeconds.value_or(chunkDuration_ + chunkSkip_),
                                        sampleRate_, chunkSize_)),
      chunkingStrategy_(chunkingStrategy),
      converter_(
          platform::AudioFormat::make(platform::AudioFormat::CommonFormat::pcmFloat32, sampleRate_, 1, false),
          false),
      buffer_(static_cast<std::size_t>(bufferLength_), 0.0f) {
    switch (startupStrategy) {
    case AudioStreamStartupStrategy::startSilent:
        // The overlap's worth of zeros already in the buffer counts as written.
        writeIndex_ = chunkSize_ - skipSize_;
        temporaryChunkSize_ = chunkSize_;
        // Index 0 lies one overlap before the stream start, so the first real sample is timed at
        // streamStartTime; with a 1 s chunk and a 0.5 s skip the first chunk starts 0.5 s early.
        bufferStartTime_ = streamStartTime - (chunkDuration_ - chunkSkip_);
        break;
    case AudioStreamStartupStrategy::rampUpChunkSize:
        writeIndex_ = 0;
        // takeChunkLocked() lengthens this by skipSize_ per chunk and drops no samples until it
        // equals chunkSize_: a chunk of 4 with a skip of 1 gives lengths 1, 2, 3, 4.
        temporaryChunkSize_ = skipSize_;
        bufferStartTime_ = streamStartTime;
        break;
    case AudioStreamStartupStrategy::waitForFullChunk:
        writeIndex_ = 0;
        temporaryChunkSize_ = chunkSize_;
        bufferStartTime_ = streamStartTime;
        break;
    }
}

// The answer can be out of date once the shared lock is released, so takers test again under the
// exclusive lock.
bool AudioStream::hasNewChunk() const {
    std::shared_lock lock(mutex_);
    return writeIndex_ >= temporaryChunkSize_;
}

void AudioStream::bind(Callback callback) {
    replaceCallback(std::make_shared<const Callback>(std::move(callback)));
}

// Wraps the callback in a synchronous one that starts the thread. Each thread shares ownership of
// the callback, which keeps it alive after an unbind or the stream's destruction.
void AudioStream::bind(platform::TaskPriority, Callback callback) {
    bind(Callback([callback = std::make_shared<const Callback>(std::move(callback))](std::vector<float> chunk,
                                                                                     double start) {
        std::thread([callback, chunk = std::move(chunk), start]() mutable {
            try {
                (*callback)(std::move(chunk), start);
            } catch (...) {
                // Nobody waits for this thread: the error cannot be reported anywhere.
            }
        }).detach();
    }));
}

void AudioStream::unbind() {
    replaceCallback(nullptr);
}

void AudioStream::replaceCallback(std::shared_ptr<const Callback> callback) {
    std::unique_lock lock(mutex_);
    callback_.swap(callback);
    // The callback replaced is released after the lock: its captures may do anything as they go.
    lock.unlock();
}

// Returns shared ownership, so a running callback survives an unbind or rebind made meanwhile.
std::shared_ptr<const AudioStream::Callback> AudioStream::currentCallback() const {
    std::shared_lock lock(mutex_);
    return callback_;
}

void AudioStream::write(std::span<const float> samples, std::optional<double> atTime) {
    if (samples.empty()) {
        return;
    }
    {
        std::unique_lock lock(mutex_);
        const auto count = static_cast<std::int64_t>(samples.size());
        if (atTime) {
            // Checked in full before anything changes.
            const auto expectedEnd = streamSampleCount(*atTime, sampleRate_);
            // Ends are compared as whole sample numbers on the stream's timeline. With a buffer
            // starting at 0 s, 8000 samples held and 1600 arriving at 16000 Hz, the unstamped end
            // is 9600: a stamp of 0.7 s (11200) gives a gap of 1600 zeros, one of 0.5 s (8000) a
            // gap of -1600.
            const auto heldStart = streamSampleCount(bufferStartTime_, sampleRate_);
            if (!expectedEnd || !heldStart) {
                throw std::invalid_argument("stream time out of range");
            }
            const std::int64_t currentEnd =
                checkedStreamSum(checkedStreamSum(*heldStart, writeIndex_), count);
            std::int64_t gap = 0;
            if (__builtin_sub_overflow(*expectedEnd, currentEnd, &gap)) {
                throw std::invalid_argument("stream time out of range");
            }
            if (gap > 0) {
                // Called only for its exception: the index arithmetic of the two appends must not
                // overflow, and nothing has changed yet.
                checkedStreamSum(checkedStreamSum(writeIndex_, gap), count);
                appendZerosLocked(gap, count);
            } else if (gap < 0) {
                // The block overwrites the newest samples held; reaching back past them moves the
                // buffer's start back.
                writeIndex_ += gap;
                // With 1000 samples held and a gap of -1600 the index becomes -600, so the start
                // moves back 600 samples and the block goes to index 0.
                if (writeIndex_ < 0) {
                    bufferStartTime_ += static_cast<double>(writeIndex_) / sampleRate_;
                    writeIndex_ = 0;
                }
            }
        }
        appendLocked(samples);
    }
    emitChunks();
}

void AudioStream::write(const platform::AudioPCMBuffer& buffer, std::optional<double> atTime) {
    const std::vector<float> samples = converter_.resampleBuffer(buffer);
    write(std::span<const float>(samples), atTime);
}

void AudioStream::write(const platform::AudioSampleBuffer& buffer, std::optional<double> atTime) {
    const std::vector<float> samples = converter_.resampleSampleBuffer(buffer);
    write(std::span<const float>(samples), atTime);
}

std::optional<AudioStream::Chunk> AudioStream::readChunkIfAvailable() {
    if (!hasNewChunk()) {
        return std::nullopt;
    }
    std::unique_lock lock(mutex_);
    return takeChunkLocked();
}

// Loops because one long write can complete several chunks. An exception from the callback ends
// the loop, and chunks still ready stay for the next write or pull.
void AudioStream::emitChunks() {
    auto callback = currentCallback();
    while (callback && hasNewChunk()) {
        std::optional<Chunk> chunk;
        {
            std::unique_lock lock(mutex_);
            chunk = takeChunkLocked();
        }
        // Another thread took it between the two steps.
        if (!chunk) {
            return;
        }
        (*callback)(std::move(chunk->chunk), chunk->chunkStartTime);
        // The callback may have unbound or rebound.
        callback = currentCallback();
    }
}

// With 20000 samples held at 16000 Hz, a chunk of 16000 and a skip of 8000, useMostRecent copies
// from index 4000, stamps the chunk 0.25 s after the buffer's start and drops 12000 samples,
// leaving the overlap of 8000. useFixedSkip copies from index 0 and drops 8000.
std::optional<AudioStream::Chunk> AudioStream::takeChunkLocked() {
    if (writeIndex_ < temporaryChunkSize_) {
        return std::nullopt;
    }
    const std::int64_t start = chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip
                                   ? 0
                                   : writeIndex_ - temporaryChunkSize_;
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(start);
    Chunk chunk{std::vector<float>(first, first + static_cast<std::ptrdiff_t>(temporaryChunkSize_)),
                bufferStartTime_ + static_cast<double>(start) / sampleRate_};
    if (temporaryChunkSize_ == chunkSize_) {
        forgetOldestLocked(chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip
                               ? skipSize_
                               : writeIndex_ - overlapSize());
    } else {
        temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
    }
    return chunk;
}

// The ranges may overlap, which a forward std::copy allows because the destination lies before the
// source. A count beyond writeIndex_ copies nothing but still advances the time.
void AudioStream::forgetOldestLocked(std::int64_t count) {
    if (count < writeIndex_) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(count),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(writeIndex_), buffer_.begin());
    }
    // May go below zero for a moment inside an append: the block alone outgrows the room.
    writeIndex_ -= count;
    bufferStartTime_ += static_cast<double>(count) / sampleRate_;
}

// Makes room for `count` samples: past `cap` the oldest are dropped until `target` remain with the
// block. Returns how many of the block's newest samples fit.
std::int64_t AudioStream::prepareToAppendLocked(std::int64_t count, std::int64_t cap, std::int64_t target) {
    // With a cap and target of 24000 and 20000 held, a block of 8000 drops 4000 samples and fits
    // whole from index 16000. A block of 30000 drops 26000, which puts the index at -6000, so its
    // newest 24000 go in from index 0.
    std::int64_t end = writeIndex_ + count;
    if (end > cap) {
        forgetOldestLocked(end - target);
        end = target;
    }
    // Reached for silence when the block after it fills the target alone: no zeros are stored, and
    // the index stays at or below 0 for that block's append to make up.
    if (end <= 0) {
        writeIndex_ = end;
        return 0;
    }
    if (writeIndex_ >= 0) {
        return count;
    }
    const std::int64_t fitting = count + writeIndex_;
    writeIndex_ = 0;
    return fitting;
}

// Under useMostRecent an overflow keeps just the next chunk's worth; under useFixedSkip a full buffer.
std::int64_t AudioStream::appendTargetLocked() const {
    return chunkingStrategy_ == AudioStreamChunkingStrategy::useMostRecent ? temporaryChunkSize_
                                                                           : bufferLength_;
}

void AudioStream::appendLocked(std::span<const float> samples) {
    const auto count = static_cast<std::int64_t>(samples.size());
    const std::int64_t fitting = prepareToAppendLocked(count, bufferLength_, appendTargetLocked());
    if (fitting >= 1) {
        const auto newest = samples.last(static_cast<std::size_t>(fitting));
        std::copy(newest.begin(), newest.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(writeIndex_));
        writeIndex_ += fitting;
    }
}

// Room for the `following` samples is taken off both limits, so the append of the block itself
// does not overflow and push samples out a second time.
void AudioStream::appendZerosLocked(std::int64_t zeros, std::int64_t following) {
    const std::int64_t fitting =
        prepareToAppendLocked(zeros, bufferLength_ - following, appendTargetLocked() - following);
    if (fitting >= 1) {
        const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(writeIndex_);
        std::fill(from, from + static_cast<std::ptrdiff_t>(fitting), 0.0f);
        writeIndex_ += fitting;
    }
}

// The number is the enumerator's position, with bufferTooSmall as 0, so reordering the cases
// changes the text.
AudioStreamError::AudioStreamError(Case errorCase)
    : Error("The operation couldn’t be completed. (Sonqua.AudioStreamError error " +
            std::to_string(static_cast<int>(errorCase)) + ".)"),
      case_(errorCase) {}

} // namespace sonqua
