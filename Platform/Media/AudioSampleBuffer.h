#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Media/AudioFormat.h"
#include "Platform/Media/AudioPCMBuffer.h"

namespace platform {

// A block of PCM audio as a capture stream hands it over: the sample bytes, the number of sample
// frames they are meant to hold and, when the stream says, how those bytes are laid out. Interleaved
// bytes hold frame after frame; planar ones channel after channel, each numSamples() samples long.
// Native byte order. A value: copies own their bytes.
class AudioSampleBuffer {
public:
    struct StreamDescription {
        double sampleRate = 0;
        std::uint32_t channelCount = 0;
        AudioFormat::CommonFormat sampleType = AudioFormat::CommonFormat::pcmFloat32;
        bool interleaved = true;

        friend bool operator==(const StreamDescription&, const StreamDescription&) = default;
    };

    // Statuses of copyPCMData.
    static constexpr std::int32_t copySucceeded = 0;
    // The bytes end before the samples asked for.
    static constexpr std::int32_t dataTooShortStatus = -1;
    // No description, samples outside the buffer, or a destination of another layout or too small.
    static constexpr std::int32_t invalidCopyStatus = -2;

    AudioSampleBuffer(std::vector<std::byte> data, std::uint32_t numSamples,
                      std::optional<StreamDescription> description);
    // A copy of `bytes` bytes at `data`, for example what a record stream's data handler received.
    static AudioSampleBuffer copying(const void* data, std::size_t bytes, std::uint32_t numSamples,
                                     std::optional<StreamDescription> description);

    std::span<const std::byte> data() const { return data_; }
    std::uint32_t numSamples() const { return numSamples_; }
    const std::optional<StreamDescription>& streamDescription() const { return description_; }

    // Copies sample frames [firstSample, firstSample + count) to the first frames of `into`, whose
    // format must have the description's sample type, channel count and interleaving. Returns
    // copySucceeded or one of the statuses above; on failure `into` is unchanged.
    std::int32_t copyPCMData(std::uint32_t firstSample, std::uint32_t count, AudioPCMBuffer& into) const;

private:
    std::vector<std::byte> data_;
    std::uint32_t numSamples_;
    std::optional<StreamDescription> description_;
};

} // namespace platform
