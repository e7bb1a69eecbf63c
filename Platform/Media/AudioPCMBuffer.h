#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Media/AudioFormat.h"

namespace platform {

// A block of PCM audio in one AudioFormat: room for a fixed number of frames, of which the first
// frameLength() hold audio. Planar formats keep one run of samples per channel, interleaved ones a
// single run of frames. A value: copies own their samples.
class AudioPCMBuffer {
public:
    // Nothing when the storage cannot be had.
    static std::optional<AudioPCMBuffer> make(const AudioFormat& format, std::uint32_t frameCapacity);

    const AudioFormat& format() const { return format_; }
    std::uint32_t frameCapacity() const { return frameCapacity_; }
    std::uint32_t frameLength() const { return frameLength_; }
    // Clamped to the capacity.
    void setFrameLength(std::uint32_t frames);

    // Samples between one frame's sample of a channel and the next frame's: the channel count when
    // interleaved, 1 otherwise.
    std::size_t stride() const;

    // The first sample of `channel`, with frames stride() apart; null when the buffer's samples are
    // of another type or the channel does not exist.
    float* floatChannelData(std::uint32_t channel);
    const float* floatChannelData(std::uint32_t channel) const;
    std::int16_t* int16ChannelData(std::uint32_t channel);
    const std::int16_t* int16ChannelData(std::uint32_t channel) const;
    std::int32_t* int32ChannelData(std::uint32_t channel);
    const std::int32_t* int32ChannelData(std::uint32_t channel) const;

private:
    AudioPCMBuffer(const AudioFormat& format, std::uint32_t frameCapacity);

    std::size_t channelOffset(std::uint32_t channel) const;
    template <class Sample>
    static Sample* channel(const AudioPCMBuffer& buffer, AudioFormat::CommonFormat type,
                           const std::vector<Sample>& storage, std::uint32_t channel);

    AudioFormat format_;
    std::uint32_t frameCapacity_ = 0;
    std::uint32_t frameLength_ = 0;
    // Only the vector of the format's sample type holds anything.
    std::vector<float> floats_;
    std::vector<std::int16_t> int16s_;
    std::vector<std::int32_t> int32s_;
};

} // namespace platform
