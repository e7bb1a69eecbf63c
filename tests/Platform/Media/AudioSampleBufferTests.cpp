/*
 * Covers copying a range of frames from an AudioSampleBuffer, which holds raw bytes with an
 * optional stream description, into an AudioPCMBuffer. The first test copies from both layouts and
 * expects equal results; the second expects a particular status for each refused copy and an
 * untouched first sample in the destination. Small helpers build the bytes, the description and a
 * destination of matching format.
 */
#include "Platform/Media/AudioSampleBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using platform::AudioFormat;
using platform::AudioPCMBuffer;
using platform::AudioSampleBuffer;

// Keeps the samples in the machine's own byte order, with no conversion.
template <class Sample> std::vector<std::byte> bytesOf(const std::vector<Sample>& samples) {
    std::vector<std::byte> bytes(samples.size() * sizeof(Sample));
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

AudioSampleBuffer::StreamDescription int16Stereo(bool interleaved) {
    return {48000, 2, AudioFormat::CommonFormat::pcmInt16, interleaved};
}

// Both optionals are dereferenced unchecked, so the description must be one that AudioFormat
// accepts.
AudioPCMBuffer bufferFor(const AudioSampleBuffer::StreamDescription& description, std::uint32_t frames) {
    return *AudioPCMBuffer::make(*AudioFormat::make(description.sampleType, description.sampleRate,
                                                    description.channelCount, description.interleaved),
                                 frames);
}

TEST(AudioSampleBufferTest, CopiesInterleavedAndPlanarFrames) {
    // Left 1, 2, 3; right −1, −2, −3.
    const AudioSampleBuffer interleaved(bytesOf<std::int16_t>({1, -1, 2, -2, 3, -3}), 3, int16Stereo(true));
    const AudioSampleBuffer planar(bytesOf<std::int16_t>({1, 2, 3, -1, -2, -3}), 3, int16Stereo(false));
    for (const auto* sampleBuffer : {&interleaved, &planar}) {
        auto buffer = bufferFor(*sampleBuffer->streamDescription(), 3);
        // Starts at frame 1, so the destination's first frame is the source's second. In the
        // interleaved bytes that frame is samples 2 and 3; in the planar bytes it is samples 1 and
        // 4, as the right channel starts at sample 3.
        ASSERT_EQ(sampleBuffer->copyPCMData(1, 2, buffer), AudioSampleBuffer::copySucceeded);
        const auto stride = buffer.stride();
        EXPECT_EQ(buffer.int16ChannelData(0)[0], 2);
        EXPECT_EQ(buffer.int16ChannelData(0)[stride], 3);
        EXPECT_EQ(buffer.int16ChannelData(1)[0], -2);
        EXPECT_EQ(buffer.int16ChannelData(1)[stride], -3);
    }
    const auto copy = AudioSampleBuffer::copying(interleaved.data().data(), interleaved.data().size(), 3,
                                                 int16Stereo(true));
    EXPECT_TRUE(std::equal(copy.data().begin(), copy.data().end(), interleaved.data().begin()));
}

TEST(AudioSampleBufferTest, RefusesCopiesItCannotMake) {
    struct Case {
        const char* what;
        AudioSampleBuffer sampleBuffer;
        // The first frame and the number of frames to copy, then the capacity of the destination.
        std::uint32_t first;
        std::uint32_t count;
        std::uint32_t destinationFrames;
        std::int32_t status;
    };
    // Ten bytes: enough for two stereo frames (8 bytes), but short of three (12 bytes). Cases that
    // declare three frames fail on the data, while those declaring two have enough and fail for
    // another reason.
    const auto fiveSamples = bytesOf<std::int16_t>({1, -1, 2, -2, 3});
    const Case cases[] = {
        {"interleaved bytes short of the last frame",
         {fiveSamples, 3, int16Stereo(true)},
         0,
         3,
         3,
         AudioSampleBuffer::dataTooShortStatus},
        {"planar bytes short of the last channel",
         {fiveSamples, 3, int16Stereo(false)},
         0,
         3,
         3,
         AudioSampleBuffer::dataTooShortStatus},
        {"no description", {fiveSamples, 2, std::nullopt}, 0, 2, 3, AudioSampleBuffer::invalidCopyStatus},
        {"frames past the buffer",
         {fiveSamples, 2, int16Stereo(true)},
         1,
         2,
         3,
         AudioSampleBuffer::invalidCopyStatus},
        {"more frames than the destination holds",
         {fiveSamples, 2, int16Stereo(true)},
         0,
         2,
         1,
         AudioSampleBuffer::invalidCopyStatus},
    };
    for (const Case& item : cases) {
        // The destination takes the source's layout, so a layout mismatch cannot be the cause of a
        // refusal. The case with no description falls back to interleaved.
        const bool interleaved =
            item.sampleBuffer.streamDescription().value_or(int16Stereo(true)).interleaved;
        auto buffer = bufferFor(int16Stereo(interleaved), item.destinationFrames);
        // A marker found in none of the sources; if it survives, the refused copy did not write
        // the first sample.
        buffer.int16ChannelData(0)[0] = 99;
        EXPECT_EQ(item.sampleBuffer.copyPCMData(item.first, item.count, buffer), item.status) << item.what;
        EXPECT_EQ(buffer.int16ChannelData(0)[0], 99) << item.what;
    }
    // A destination of another sample type.
    const AudioSampleBuffer stereo(bytesOf<std::int16_t>({1, -1}), 1, int16Stereo(true));
    // Rate, channel count, layout and capacity all match the source, which leaves the sample type
    // as the sole reason to refuse.
    auto floats =
        *AudioPCMBuffer::make(*AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 48000, 2, true), 1);
    EXPECT_EQ(stereo.copyPCMData(0, 1, floats), AudioSampleBuffer::invalidCopyStatus);
}

} // namespace
