/*
 * Checks how AudioPCMBuffer addresses samples in planar and interleaved layouts, and which formats
 * AudioFormat refuses. Samples are reached through a channel pointer plus the frame index times
 * the stride, so the same code serves both layouts.
 */
#include "Platform/Media/AudioPCMBuffer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using platform::AudioFormat;
using platform::AudioPCMBuffer;

TEST(AudioPCMBufferTest, PlanarAndInterleavedBuffersAddressEachChannel) {
    const auto planar = AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 48000, 2, false);
    const auto interleaved = AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 48000, 2, true);
    ASSERT_TRUE(planar && interleaved);
    for (const auto& format : {*planar, *interleaved}) {
        auto buffer = AudioPCMBuffer::make(format, 4);
        ASSERT_TRUE(buffer);
        // Each sample encodes its own place as 10 * channel + frame, so channel 1, frame 3 holds
        // 13. A wrong stride or channel offset would read a different number.
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < 4; ++i)
                buffer->floatChannelData(c)[i * buffer->stride()] = static_cast<float>(10 * c + i);
        const AudioPCMBuffer copy = *buffer;
        EXPECT_EQ(copy.floatChannelData(1)[3 * copy.stride()], 13.0f);
        EXPECT_EQ(copy.floatChannelData(0)[2 * copy.stride()], 2.0f);
        // Accessors answer null for a channel past the last one, and for a sample type other than
        // the buffer's own.
        EXPECT_EQ(copy.floatChannelData(2), nullptr);
        EXPECT_EQ(copy.int16ChannelData(0), nullptr);
    }
    auto buffer = AudioPCMBuffer::make(*planar, 4);
    // A length above the capacity is cut down to it: 9 becomes 4.
    buffer->setFrameLength(9);
    EXPECT_EQ(buffer->frameLength(), 4u);
}

// A zero or infinite sample rate, or zero channels, yields an empty optional, with no exception
// thrown.
TEST(AudioPCMBufferTest, FormatsRefuseWhatCannotDescribeAudio) {
    EXPECT_FALSE(AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 0, 1, false));
    EXPECT_FALSE(AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32,
                                   std::numeric_limits<double>::infinity(), 1, false));
    EXPECT_FALSE(AudioFormat::make(AudioFormat::CommonFormat::pcmInt16, 16000, 0, false));
    EXPECT_EQ(AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 44100, 2, false)->description(),
              "<2 ch, 44100 Hz, Float32>");
}

} // namespace
