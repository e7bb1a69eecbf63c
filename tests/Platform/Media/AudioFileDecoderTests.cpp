/*
 * Decodes generated WAV files, and FLAC and M4A versions made by ffmpeg, and checks rate, channel
 * count, length and errors. The helper decodeAll drains a decoder through read until it returns
 * zero, while the skipping test mixes read with skipToEnd to show that both move the same
 * position. Without ffmpeg the FLAC and M4A parts are left out, and the WAV checks still run.
 */
#include "Platform/Media/AudioFileDecoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Media/MediaError.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::AudioFileDecoder;
using tamsel::testing::ffmpegConvert;
using tamsel::testing::writeWav;

// Every channel of the whole file, read in blocks of `block` frames.
std::vector<std::vector<float>> decodeAll(AudioFileDecoder& decoder, std::int64_t block = 1000) {
    std::vector<std::vector<float>> channels(static_cast<std::size_t>(decoder.channelCount()));
    std::vector<std::vector<float>> buffers(channels.size(),
                                            std::vector<float>(static_cast<std::size_t>(block)));
    // The decoder takes one pointer per channel. They point into the vectors above, which must not
    // be resized while reading goes on.
    std::vector<float*> pointers;
    for (auto& buffer : buffers)
        pointers.push_back(buffer.data());
    // A read may deliver fewer frames than asked, so only the first count samples are appended;
    // the rest of each buffer is left over from earlier reads. A count of zero ends the loop.
    while (const auto count = decoder.read(pointers.data(), block)) {
        for (std::size_t c = 0; c < channels.size(); ++c)
            channels[c].insert(channels[c].end(), buffers[c].begin(), buffers[c].begin() + count);
    }
    return channels;
}

// Left a ramp, right its negation, so a swapped or mixed channel shows.
float stereoRamp(std::int64_t frame, int channel) {
    // Repeats every 200 frames, rising from -0.5 at frame 0 to 0.495 at frame 199.
    const float value = static_cast<float>(frame % 200) / 200.0f - 0.5f;
    return channel == 0 ? value : -value;
}

TEST(AudioFileDecoderTest, DecodesWavAndLosslessFilesToTheirOwnRateAndChannels) {
    tamsel::testing::TemporaryDirectory directory;
    const fs::path wav = writeWav(directory.path() / "a.wav", 44100, 2, 44100, stereoRamp);
    std::vector<fs::path> files{wav};
    if (const auto flac = ffmpegConvert(wav, directory.path() / "a.flac", "-c:a flac"))
        files.push_back(*flac);
    else
        std::cout << "ffmpeg missing: FLAC decoding not tested\n";
    for (const fs::path& file : files) {
        AudioFileDecoder decoder(file);
        EXPECT_EQ(decoder.sampleRate(), 44100) << file;
        EXPECT_EQ(decoder.channelCount(), 2) << file;
        EXPECT_EQ(decoder.estimatedFrameCount(), 44100) << file;
        const auto channels = decodeAll(decoder);
        // Must be an assertion that stops the test, since the loop below indexes up to frame
        // 44099.
        ASSERT_EQ(channels[0].size(), 44100u) << file;
        // The first two frames, the top of the first ramp and the last frame of the file. A shift
        // by one frame changes the value by at least 0.005, far above the tolerance of 1e-4.
        for (std::int64_t frame : {0, 1, 199, 44099}) {
            EXPECT_NEAR(channels[0][frame], stereoRamp(frame, 0), 1e-4) << file << " at " << frame;
            EXPECT_NEAR(channels[1][frame], stereoRamp(frame, 1), 1e-4) << file << " at " << frame;
        }
    }
}

// AAC codes blocks of 1024 samples, and 48000 is not a multiple of that (46.875 blocks). An exact
// count thus shows that the encoder's lead-in and the padding of the last block are not handed out
// as audio.
TEST(AudioFileDecoderTest, DecodesAacInM4aToTheDeclaredLength) {
    tamsel::testing::TemporaryDirectory directory;
    const fs::path wav =
        writeWav(directory.path() / "a.wav", 48000, 1, 48000, tamsel::testing::sineWave(440, 48000));
    const auto m4a = ffmpegConvert(wav, directory.path() / "a.m4a", "-c:a aac -b:a 96k");
    if (!m4a)
        GTEST_SKIP() << "ffmpeg missing: m4a decoding not tested";
    AudioFileDecoder decoder(*m4a);
    EXPECT_EQ(decoder.sampleRate(), 48000);
    EXPECT_EQ(decoder.channelCount(), 1);
    const auto channels = decodeAll(decoder, 4096);
    EXPECT_EQ(channels[0].size(), 48000u);
}

// skipToEnd returns the frames from the current position to the end, not the length of the file:
// 48000 on a fresh decoder, 47000 after 1000 were read, then 0. Once it has run, read has nothing
// left to give either.
TEST(AudioFileDecoderTest, SkippingToTheEndCountsTheFramesLeft) {
    tamsel::testing::TemporaryDirectory directory;
    const fs::path wav =
        writeWav(directory.path() / "a.wav", 48000, 1, 48000, tamsel::testing::sineWave(440, 48000));
    std::vector<fs::path> files{wav};
    if (const auto m4a = ffmpegConvert(wav, directory.path() / "a.m4a", "-c:a aac -b:a 96k")) {
        files.push_back(*m4a);
    }
    for (const fs::path& file : files) {
        // Uses a temporary decoder, so the one below starts again at the first frame.
        EXPECT_EQ(AudioFileDecoder(file).skipToEnd(), 48000) << file;
        AudioFileDecoder decoder(file);
        std::vector<float> samples(1000);
        float* channel = samples.data();
        ASSERT_EQ(decoder.read(&channel, 1000), 1000) << file;
        EXPECT_EQ(decoder.skipToEnd(), 47000) << file;
        EXPECT_EQ(decoder.skipToEnd(), 0) << file;
        EXPECT_EQ(decoder.read(&channel, 1000), 0) << file;
    }
}

TEST(AudioFileDecoderTest, MissingAndUnreadableFilesAreReported) {
    tamsel::testing::TemporaryDirectory directory;
    EXPECT_THROW(AudioFileDecoder(directory.path() / "missing.wav"), platform::FileError);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the decoder opens it. The file exists, which is why the error is a MediaError and not a
    // FileError.
    std::ofstream(directory.path() / "text.wav") << "plain text that no demuxer takes for audio at all";
    EXPECT_THROW(AudioFileDecoder(directory.path() / "text.wav"), platform::MediaError);
}

} // namespace
