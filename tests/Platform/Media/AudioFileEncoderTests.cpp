/*
 * Encodes a sine tone to M4A at two sample rates and reads it back with AudioFileDecoder,
 * comparing rate, channel count and exact frame count. The samples go through write in uneven
 * pieces, and finish has to come before the file is opened for reading. A second test covers a
 * path that cannot be created.
 */
#include "Platform/Media/AudioFileEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Media/AudioFileDecoder.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::AudioFileDecoder;
using platform::AudioFileEncoder;

// Frames the decoder reads back from an encoded file.
std::int64_t framesDecodedFrom(const fs::path& file) {
    AudioFileDecoder decoder(file);
    std::vector<float> buffer(4096);
    // Has room for one channel, so it suits mono files such as those written below.
    float* channels[] = {buffer.data()};
    std::int64_t total = 0;
    while (const auto count = decoder.read(channels, 4096)) {
        total += count;
    }
    return total;
}

TEST(AudioFileEncoderTest, WritesAacThatReadsBackTheFramesWrittenAtEachRate) {
    tamsel::testing::TemporaryDirectory directory;
    for (const int rate : {16000, 48000}) {
        const fs::path file = directory.path() / ("tone-" + std::to_string(rate) + ".m4a");
        // The extra 123 samples give 16123 and 48123, neither a multiple of AAC's 1024-sample
        // block. The last block is partly filled, and its padding must not show up in the decoded
        // count.
        std::vector<float> samples(static_cast<std::size_t>(rate) + 123);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * double(i) / rate));
        }
        AudioFileEncoder encoder(file, rate, 32000);
        // Pieces of any size: the encoder fills its own frames.
        encoder.write(std::span<const float>(samples).first(1000));
        encoder.write(std::span<const float>(samples).subspan(1000));
        // The encoder is still alive when the decoder opens the file, so the file must be
        // completed here and not left to the destructor.
        encoder.finish();

        AudioFileDecoder decoder(file);
        EXPECT_EQ(decoder.sampleRate(), rate);
        EXPECT_EQ(decoder.channelCount(), 1);
        EXPECT_EQ(framesDecodedFrom(file), static_cast<std::int64_t>(samples.size())) << rate;
    }
}

TEST(AudioFileEncoderTest, AFileThatCannotBeCreatedIsAFileError) {
    tamsel::testing::TemporaryDirectory directory;
    // The parent directory was never made, so the file cannot be opened for writing.
    EXPECT_THROW(AudioFileEncoder(directory.path() / "missing" / "a.m4a", 16000, 32000), platform::FileError);
}

} // namespace
