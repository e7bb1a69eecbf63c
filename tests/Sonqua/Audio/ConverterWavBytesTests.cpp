/*
 * Checks the WAV bytes AudioWAV builds in memory from float samples: a 44-byte header followed by
 * mono 16-bit PCM. The helpers read little-endian fields back out of the bytes, so header sizes
 * and sample rounding are compared as numbers.
 */
#include "Sonqua/Audio/AudioWAV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using sonqua::AudioWAV;

// Lowest byte first, as RIFF stores numbers; the caller must keep offset + width within the bytes.
std::uint32_t field(const std::vector<std::uint8_t>& bytes, std::size_t offset, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= std::uint32_t(bytes[offset + i]) << (8 * i);
    return value;
}

std::vector<std::int16_t> pcm(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> samples;
    for (std::size_t offset = 44; offset + 1 < bytes.size(); offset += 2)
        samples.push_back(static_cast<std::int16_t>(field(bytes, offset, 2)));
    return samples;
}

TEST(AudioWAVTest, AnEmptyRecordingIsJustTheHeader) {
    const auto bytes = AudioWAV::data({}, 24000, true);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    struct Field {
        std::size_t offset;
        int width;
        std::uint32_t value;
    };
    // With no samples the RIFF size is 44 − 8 = 36 and the data size 0.
    for (const Field f :
         {Field{4, 4, 36}, Field{16, 4, 16}, Field{20, 2, 1}, Field{22, 2, 1}, Field{24, 4, 24000},
          Field{28, 4, 48000}, Field{32, 2, 2}, Field{34, 2, 16}, Field{40, 4, 0}})
        EXPECT_EQ(field(bytes, f.offset, f.width), f.value) << "offset " << f.offset;
}

TEST(AudioWAVTest, SamplesAreClampedScaledAndTruncated) {
    const auto bytes = AudioWAV::data(std::vector<float>{1.5f, -1.5f, 0.5f, -0.5f, NAN, 0}, 22050.5, false);
    // 0.5 × 32767 = 16383.5 loses its fraction toward zero on both sides. NaN comes out as full
    // scale.
    EXPECT_EQ(pcm(bytes), (std::vector<std::int16_t>{32767, -32767, 16383, -16383, 32767, 0}));
    EXPECT_EQ(field(bytes, 4, 4), 36u + 12);
    EXPECT_EQ(field(bytes, 40, 4), 12u);
    EXPECT_EQ(field(bytes, 24, 4), 22050u);
    // The byte rate is taken from the unrounded rate: 22050.5 × 2 = 44101, not 22050 × 2.
    EXPECT_EQ(field(bytes, 28, 4), 44101u);
}

TEST(AudioWAVTest, NormalizingDividesByThePeak) {
    EXPECT_EQ(pcm(AudioWAV::data(std::vector<float>{0.25f, -0.125f}, 16000, true)),
              (std::vector<std::int16_t>{32767, -16383}));
    // A peak of 0 must not be divided by: the resulting NaN would become 32767, as above.
    EXPECT_EQ(pcm(AudioWAV::data(std::vector<float>{0, 0}, 16000, true)), (std::vector<std::int16_t>{0, 0}));
}

} // namespace
