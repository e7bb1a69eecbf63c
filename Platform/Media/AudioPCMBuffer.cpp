/*
 * Allocates sample storage for one format and hands out typed pointers into it. The constructor
 * sizes only the vector matching the sample type, and the channel accessors check that type again
 * before giving a pointer. Planar and interleaved layouts differ only in channelOffset() and
 * stride(), which callers combine to reach a sample.
 */
#include "Platform/Media/AudioPCMBuffer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace platform {

AudioPCMBuffer::AudioPCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity)
    : format_(format), frameCapacity_(frameCapacity) {
    // Widened before multiplying, so the product is not cut to 32 bits. resize() zeroes the
    // samples, so a new buffer holds silence, with a frame length of 0.
    const std::size_t samples = static_cast<std::size_t>(frameCapacity) * format.channelCount;
    switch (format.commonFormat) {
    case AudioFormat::CommonFormat::pcmFloat32:
        floats_.resize(samples);
        break;
    case AudioFormat::CommonFormat::pcmInt16:
        int16s_.resize(samples);
        break;
    case AudioFormat::CommonFormat::pcmInt32:
        int32s_.resize(samples);
        break;
    }
}

std::optional<AudioPCMBuffer> AudioPCMBuffer::make(const AudioFormat& format, std::uint32_t frameCapacity) {
    // Checked again because an AudioFormat can be filled in without going through
    // AudioFormat::make().
    if (format.channelCount == 0) {
        return std::nullopt;
    }
    try {
        return AudioPCMBuffer(format, frameCapacity);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

// Changes only the count: samples are neither moved nor cleared, so raising it exposes whatever
// the storage holds. With a capacity of 512, asking for 600 gives 512.
void AudioPCMBuffer::setFrameLength(std::uint32_t frames) {
    frameLength_ = std::min(frames, frameCapacity_);
}

std::size_t AudioPCMBuffer::stride() const {
    return format_.interleaved ? format_.channelCount : 1;
}

// Planar runs are spaced by capacity, not by frame length, so changing the length leaves the
// channels in place. With a capacity of 512, channel 1 starts at sample 512 when planar and at
// sample 1 when interleaved.
std::size_t AudioPCMBuffer::channelOffset(std::uint32_t channel) const {
    return format_.interleaved ? channel : static_cast<std::size_t>(channel) * frameCapacity_;
}

template <class Sample>
Sample* AudioPCMBuffer::channel(const AudioPCMBuffer& buffer, AudioFormat::CommonFormat type,
                                const std::vector<Sample>& storage, std::uint32_t channel) {
    if (buffer.format_.commonFormat != type || channel >= buffer.format_.channelCount) {
        return nullptr;
    }
    // The const accessors hand the pointer back as const again.
    return const_cast<Sample*>(storage.data()) + buffer.channelOffset(channel);
}

float* AudioPCMBuffer::floatChannelData(std::uint32_t c) {
    return channel(*this, AudioFormat::CommonFormat::pcmFloat32, floats_, c);
}
const float* AudioPCMBuffer::floatChannelData(std::uint32_t c) const {
    return channel(*this, AudioFormat::CommonFormat::pcmFloat32, floats_, c);
}
std::int16_t* AudioPCMBuffer::int16ChannelData(std::uint32_t c) {
    return channel(*this, AudioFormat::CommonFormat::pcmInt16, int16s_, c);
}
const std::int16_t* AudioPCMBuffer::int16ChannelData(std::uint32_t c) const {
    return channel(*this, AudioFormat::CommonFormat::pcmInt16, int16s_, c);
}
std::int32_t* AudioPCMBuffer::int32ChannelData(std::uint32_t c) {
    return channel(*this, AudioFormat::CommonFormat::pcmInt32, int32s_, c);
}
const std::int32_t* AudioPCMBuffer::int32ChannelData(std::uint32_t c) const {
    return channel(*this, AudioFormat::CommonFormat::pcmInt32, int32s_, c);
}

} // namespace platform
