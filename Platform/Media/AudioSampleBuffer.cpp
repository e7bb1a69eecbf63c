/*
 * Owns a block of raw PCM bytes with an optional description of their layout, and copies ranges of
 * frames into an AudioPCMBuffer. Planar data holds the channels one after another, each
 * numSamples_ samples long; interleaved data is one run of frames. copyPCMData() checks the
 * layout, the range and the byte count before it writes, so a failed copy leaves the target
 * untouched.
 */
#include "Platform/Media/AudioSampleBuffer.h"

#include <cstring>
#include <utility>

namespace platform {
namespace {

// The first sample of `channel` in `buffer`, as bytes.
std::byte* sampleBufferChannelBytes(AudioPCMBuffer& buffer, std::uint32_t channel) {
    // Picks the accessor that matches the buffer's own type, so the result is null only for a
    // channel that does not exist.
    switch (buffer.format().commonFormat) {
    case AudioFormat::CommonFormat::pcmFloat32:
        return reinterpret_cast<std::byte*>(buffer.floatChannelData(channel));
    case AudioFormat::CommonFormat::pcmInt16:
        return reinterpret_cast<std::byte*>(buffer.int16ChannelData(channel));
    case AudioFormat::CommonFormat::pcmInt32:
        return reinterpret_cast<std::byte*>(buffer.int32ChannelData(channel));
    }
    return nullptr;
}

} // namespace

AudioSampleBuffer::AudioSampleBuffer(std::vector<std::byte> data, std::uint32_t numSamples,
                                     std::optional<StreamDescription> description)
    : data_(std::move(data)), numSamples_(numSamples), description_(description) {}

// `data` must have at least `bytes` readable bytes; they are copied, so the caller may free them
// afterwards.
AudioSampleBuffer AudioSampleBuffer::copying(const void* data, std::size_t bytes, std::uint32_t numSamples,
                                             std::optional<StreamDescription> description) {
    const auto* begin = static_cast<const std::byte*>(data);
    return AudioSampleBuffer(std::vector<std::byte>(begin, begin + bytes), numSamples, description);
}

// Writes from the target's first frame whatever `firstSample` is, and leaves its frame length for
// the caller to set.
std::int32_t AudioSampleBuffer::copyPCMData(std::uint32_t firstSample, std::uint32_t count,
                                            AudioPCMBuffer& into) const {
    if (!description_) {
        return invalidCopyStatus;
    }
    const AudioFormat& target = into.format();
    const StreamDescription& layout = *description_;
    // No conversion takes place, so type, channel count and interleaving must match exactly. The
    // sum is taken in 64 bits so that a large `firstSample` cannot wrap past the range check.
    if (target.commonFormat != layout.sampleType || target.channelCount != layout.channelCount ||
        target.interleaved != layout.interleaved || count > into.frameCapacity() ||
        std::uint64_t{firstSample} + count > numSamples_) {
        return invalidCopyStatus;
    }
    // 64-bit sizes: 2^32 frames of many channels do not wrap around.
    const std::uint64_t sampleBytes = target.bytesPerSample();
    const std::uint64_t channels = layout.channelCount;
    const std::uint64_t available = data_.size();
    if (layout.interleaved) {
        // For Int16 stereo a frame is 4 bytes, so 5 frames from frame 10 are bytes 40 to 59.
        const std::uint64_t frameBytes = sampleBytes * channels;
        const std::uint64_t begin = firstSample * frameBytes;
        const std::uint64_t length = count * frameBytes;
        if (begin + length > available) {
            return dataTooShortStatus;
        }
        // An empty vector may give a null pointer, which memcpy does not allow even for zero
        // bytes.
        if (length > 0) {
            std::memcpy(sampleBufferChannelBytes(into, 0), data_.data() + begin, length);
        }
        return copySucceeded;
    }
    const std::uint64_t channelBytes = numSamples_ * sampleBytes;
    const std::uint64_t length = count * sampleBytes;
    // Tests the end of the last channel's range, the furthest byte read. For two Float32 channels
    // of 100 samples, 5 samples from 10 need 400 + 40 + 20 = 460 bytes, so data cut short after
    // that still copies.
    if ((channels - 1) * channelBytes + firstSample * sampleBytes + length > available) {
        return dataTooShortStatus;
    }
    for (std::uint32_t channel = 0; channel < layout.channelCount; ++channel) {
        if (length > 0) {
            std::memcpy(sampleBufferChannelBytes(into, channel),
                        data_.data() + channel * channelBytes + firstSample * sampleBytes, length);
        }
    }
    return copySucceeded;
}

} // namespace platform
