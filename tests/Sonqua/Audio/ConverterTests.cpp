/*
 * Feeds AudioConverter synthetic audio by each of its routes (float arrays, PCM buffers, files and
 * sample buffers) and checks that mono float samples at the target rate, 16 kHz by default, come
 * out. Expected values are worked out by hand or from an ideal sine, so a wrong length, delay,
 * gain or channel mix shows up as a number out of tolerance. Files live in a temporary directory
 * made by each test that needs one. Failures are checked by error type, and for the converter's
 * own errors by exact text as well.
 */
#include "Sonqua/Audio/AudioConverter.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Platform/Media/MediaError.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::AudioFormat;
using platform::AudioPCMBuffer;
using sonqua::AudioConverter;
using sonqua::AudioConverterError;
using tamsel::testing::ffmpegConvert;
using tamsel::testing::RecognizerLog;
using tamsel::testing::sineWave;
using tamsel::testing::writeWav;

// Both results of make are dereferenced unchecked, so the arguments must describe a format the
// platform can build. The frame count serves as capacity and as length, and the samples are left
// for the caller to fill.
AudioPCMBuffer makeBuffer(AudioFormat::CommonFormat type, double rate, std::uint32_t channels,
                          bool interleaved, std::uint32_t frames) {
    auto buffer = AudioPCMBuffer::make(*AudioFormat::make(type, rate, channels, interleaved), frames);
    buffer->setFrameLength(frames);
    return *buffer;
}

// Channel c of frame i holds c + i / 1000 (stride-aware).
void fillFloat(AudioPCMBuffer& buffer) {
    for (std::uint32_t c = 0; c < buffer.format().channelCount; ++c)
        for (std::size_t i = 0; i < buffer.frameLength(); ++i)
            buffer.floatChannelData(c)[i * buffer.stride()] =
                static_cast<float>(c) + static_cast<float>(i) / 1000;
}

// Passes only if body throws an AudioConverterError with both the given case and the exact text.
// An exception of another type is not caught here and fails the test through GoogleTest itself.
void expectConverterError(AudioConverterError::Case expected, const std::string& description, auto&& body) {
    try {
        body();
        ADD_FAILURE() << "no error, expected " << description;
    } catch (const AudioConverterError& error) {
        EXPECT_EQ(error.errorCase(), expected);
        EXPECT_EQ(error.errorDescription(), description);
    }
}

TEST(AudioConverterTest, TheStandardConverterTargetsSixteenKilohertzMonoFloat) {
    const AudioConverter converter;
    EXPECT_EQ(converter.targetFormat(),
              *AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 16000, 1, false));
    EXPECT_FALSE(converter.debug());
    // A rate given to the constructor replaces the default of 16 kHz.
    EXPECT_EQ(AudioConverter(22050, true).targetFormat().sampleRate, 22050);
    EXPECT_TRUE(converter.isTargetFormat(converter.targetFormat()));
    // Each of these differs from the target in one property: layout, sample type, channel count,
    // or rate by a single hertz. The first is refused although interleaving changes nothing in
    // memory for one channel, so the comparison is on the format and not on its effect.
    for (const auto& other : {*AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 16000, 1, true),
                              *AudioFormat::make(AudioFormat::CommonFormat::pcmInt16, 16000, 1, false),
                              *AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 16000, 2, false),
                              *AudioFormat::make(AudioFormat::CommonFormat::pcmFloat32, 16001, 1, false)})
        EXPECT_FALSE(converter.isTargetFormat(other)) << other.description();
}

TEST(AudioConverterTest, ResamplesFloatArrays) {
    const AudioConverter converter;
    EXPECT_TRUE(converter.resample({}, 48000).empty());
    const std::vector<float> atTarget{0.1f, -0.2f, 0.3f};
    // Compared exactly: at equal rates no filter may touch the samples.
    EXPECT_EQ(converter.resample(atTarget, 16000), atTarget);

    std::vector<float> input(48000);
    const auto wave = sineWave(440, 48000);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = wave(static_cast<std::int64_t>(i), 0);
    const auto output = converter.resample(input, 48000);
    EXPECT_NEAR(static_cast<double>(output.size()), 16000, 1);
    const auto ideal = sineWave(440, 16000);
    // Only the middle half is compared, since a resampling filter lacks neighbours near both ends.
    // Comparing index by index also rules out a delay: one sample of shift moves a 440 Hz sine at
    // 16 kHz by up to 0.17 of its amplitude, far beyond 0.01.
    for (std::size_t i = 4000; i < 12000; ++i)
        ASSERT_NEAR(output[i], ideal(static_cast<std::int64_t>(i), 0), 0.01) << i;

    // A rate of 0 Hz cannot describe a source format. The error text speaks of a CMSampleBuffer
    // even though the input is a float array, because the case has one fixed text for every route.
    expectConverterError(AudioConverterError::Case::failedToCreateSourceFormat,
                         "Failed to create a source audio format description for CMSampleBuffer.",
                         [&] { converter.resampleWithAVAudio(input, 0, 16000); });
}

TEST(AudioConverterTest, BuffersOfOneOrTwoChannelsKeepTheirFirstChannel) {
    const AudioConverter converter;
    // Already the target format: the first channel as it is.
    auto target = makeBuffer(AudioFormat::CommonFormat::pcmFloat32, 16000, 1, false, 5);
    fillFloat(target);
    // Exact equality works because dividing i by 1000 in float rounds to the same value as the
    // literal.
    EXPECT_EQ(converter.resampleBuffer(target), (std::vector<float>{0, 0.001f, 0.002f, 0.003f, 0.004f}));
    EXPECT_EQ(AudioConverter::extractFloatArray(target).size(), 5u);
    // Extraction does not convert: 16-bit samples give an empty array, whereas resampleBuffer
    // below reads them.
    EXPECT_TRUE(
        AudioConverter::extractFloatArray(makeBuffer(AudioFormat::CommonFormat::pcmInt16, 16000, 1, false, 5))
            .empty());

    // Interleaved stereo at 16 kHz: only the layout differs, so the left channel comes back unchanged.
    auto stereo = makeBuffer(AudioFormat::CommonFormat::pcmFloat32, 16000, 2, true, 5);
    // The right channel holds 1 + i / 1000, so a mix of both would start at 0.5 and a misread
    // stride would let values above 1 into the result.
    fillFloat(stereo);
    EXPECT_EQ(converter.resampleBuffer(stereo), (std::vector<float>{0, 0.001f, 0.002f, 0.003f, 0.004f}));

    // 48 kHz stereo of N frames: about N / 3 samples, following the left channel only.
    auto wide = makeBuffer(AudioFormat::CommonFormat::pcmFloat32, 48000, 2, false, 4800);
    for (std::size_t i = 0; i < 4800; ++i) {
        wide.floatChannelData(0)[i] = 0.25f;
        wide.floatChannelData(1)[i] = -0.75f;
    }
    // Averaging the two channels would give (0.25 − 0.75) / 2 = −0.25, so a result of +0.25 can
    // come from the left channel alone.
    const auto converted = converter.resampleBuffer(wide);
    EXPECT_NEAR(static_cast<double>(converted.size()), 1600, 1);
    EXPECT_NEAR(converted[800], 0.25f, 1e-3);

    // 16-bit samples are read as fractions of full scale.
    auto int16 = makeBuffer(AudioFormat::CommonFormat::pcmInt16, 16000, 1, false, 2);
    // The divisor is 32768: 16384 / 32768 = 0.5 and −32768 / 32768 = −1. Dividing by 32767 would
    // miss both values.
    int16.int16ChannelData(0)[0] = 16384;
    int16.int16ChannelData(0)[1] = -32768;
    EXPECT_EQ(converter.resampleBuffer(int16), (std::vector<float>{0.5f, -1.0f}));
}

TEST(AudioConverterTest, BuffersOfThreeOrMoreChannelsAreAveragedAndInterpolated) {
    RecognizerLog log("AudioConverter");
    // The empty rate keeps the default of 16 kHz, and the second argument turns on debug, which
    // the logged line checked below depends on.
    const AudioConverter converter(std::nullopt, true);
    auto six = makeBuffer(AudioFormat::CommonFormat::pcmFloat32, 48000, 6, false, 3001);
    fillFloat(six);
    const auto output = converter.resampleBuffer(six);
    ASSERT_EQ(output.size(), 1000u);       // 3001 / 3, truncated
    // The averaged channel numbers give (0 + 1 + 2 + 3 + 4 + 5) / 6 = 2.5. As 48000 / 16000 is
    // exactly 3, each output sample falls on a source frame and interpolation adds nothing: output
    // 999 is frame 2997, or 2.5 + 2.997 = 5.497.
    for (std::size_t i : {0, 1, 500, 999}) // the average of channels 0...5 at frame 3i
        EXPECT_NEAR(output[i], 2.5f + static_cast<float>(3 * i) / 1000, 1e-5) << i;
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"Manual resampling: 6 channels → mono, 48000.0Hz → 16000.0Hz"}));

    // Six channels of 16-bit samples are refused, though mono 16-bit is accepted above: with this
    // many channels the samples must already be float.
    expectConverterError(
        AudioConverterError::Case::failedToCreateBuffer, "Failed to create conversion buffer", [&] {
            converter.resampleBuffer(makeBuffer(AudioFormat::CommonFormat::pcmInt16, 48000, 6, false, 30));
        });
}

TEST(AudioConverterTest, ReadsFilesToTheTargetRate) {
    tamsel::testing::TemporaryDirectory directory;
    const AudioConverter converter;
    // One second of 44.1 kHz stereo whose right channel is silent.
    const fs::path wav =
        writeWav(directory.path() / "a.wav", 44100, 2, 44100, [](std::int64_t frame, int channel) {
            // With the right channel silent, averaging would halve the amplitude and fail the
            // comparison with the ideal sine.
            return channel == 0 ? sineWave(440, 44100)(frame, 0) : 0.0f;
        });
    const auto samples = converter.resampleAudioFile(wav);
    EXPECT_NEAR(static_cast<double>(samples.size()), 16000, 1);
    const auto ideal = sineWave(440, 16000);
    for (std::size_t i = 4000; i < 12000; ++i)
        ASSERT_NEAR(samples[i], ideal(static_cast<std::int64_t>(i), 0), 0.01) << i;

    // One lossless and one lossy codec. Both are compared with the samples decoded from the WAV,
    // within 0.05 because AAC alters the waveform. The length check also shows that the silence an
    // AAC encoder adds at the start and end does not reach the result.
    for (const auto& [name, options] :
         {std::pair{"a.flac", "-c:a flac"}, std::pair{"a.m4a", "-c:a aac -b:a 128k"}}) {
        const auto file = ffmpegConvert(wav, directory.path() / name, options);
        // Without ffmpeg the format is skipped with a note, so the test still passes on such a
        // machine.
        if (!file) {
            std::cout << "ffmpeg missing: " << name << " not tested\n";
            continue;
        }
        const auto decoded = converter.resampleAudioFile(*file);
        EXPECT_NEAR(static_cast<double>(decoded.size()), 16000, 1) << name;
        for (std::size_t i = 4000; i < 12000; ++i)
            ASSERT_NEAR(decoded[i], samples[i], 0.05) << name << " at " << i;
    }

    // A file already at the target rate is read as it is.
    const fs::path mono = writeWav(
        directory.path() / "b.wav", 16000, 1, 3,
        [](std::int64_t frame, int) { return static_cast<float>(frame) / 4; },
        tamsel::testing::WavSamples::float32);
    EXPECT_EQ(converter.resampleAudioFile(mono), (std::vector<float>{0, 0.25f, 0.5f}));
    // A valid header with no frames behind it is no error; it gives an empty result.
    const fs::path empty = writeWav(directory.path() / "c.wav", 44100, 2, 0, sineWave(440, 44100));
    EXPECT_TRUE(converter.resampleAudioFile(empty).empty());
}

TEST(AudioConverterTest, FilesThatCannotBeReadReportTheDecodersError) {
    tamsel::testing::TemporaryDirectory directory;
    const AudioConverter converter;
    // Errors met while opening or decoding pass through the converter unwrapped. A caller of
    // resampleAudioFile therefore has to expect platform exceptions as well as
    // AudioConverterError.
    EXPECT_THROW(converter.resampleAudioFile(directory.path() / "missing.wav"), platform::FileError);
    std::ofstream(directory.path() / "corrupt.wav") << "RIFF\x10\0\0\0WAVEjunk that is not audio";
    EXPECT_THROW(converter.resampleAudioFile(directory.path() / "corrupt.wav"), platform::MediaError);
}

TEST(AudioConverterTest, SampleBuffersBecomePCMBuffersAndThenMonoAtTheTargetRate) {
    using platform::AudioSampleBuffer;
    const AudioConverter converter;
    // 48 kHz stereo 16-bit, interleaved: left a constant quarter of full scale, right its negative.
    std::vector<std::int16_t> samples;
    // Each frame is a left and right pair, so 4800 frames make 9600 values. The level is 8192 /
    // 32768 = 0.25.
    for (int frame = 0; frame < 4800; ++frame) {
        samples.push_back(8192);
        samples.push_back(-8192);
    }
    const AudioSampleBuffer::StreamDescription stereo16{48000, 2, AudioFormat::CommonFormat::pcmInt16, true};
    const auto sampleBuffer =
        AudioSampleBuffer::copying(samples.data(), samples.size() * sizeof(std::int16_t), 4800, stereo16);

    // Extraction alone changes neither rate, sample type, channel count nor layout; that is left
    // to resampleSampleBuffer.
    const auto pcm = AudioConverter::extractAVAudioPCMBuffer(sampleBuffer);
    EXPECT_EQ(pcm.format(), *AudioFormat::make(AudioFormat::CommonFormat::pcmInt16, 48000, 2, true));
    EXPECT_EQ(pcm.frameLength(), 4800u);
    // In an interleaved buffer channel 1 begins at the second value and steps by 2, so this index
    // is the last right sample of the buffer.
    EXPECT_EQ(pcm.int16ChannelData(1)[4799 * 2], -8192);

    const auto mono = converter.resampleSampleBuffer(sampleBuffer);
    ASSERT_NEAR(static_cast<double>(mono.size()), 1600, 1);
    // 200 samples at each end are left out, where the filter meets the edge of the signal. Mixing
    // the channels would give 0 here, since the right one is the negative of the left.
    for (std::size_t i = 200; i < 1400; ++i) {
        ASSERT_NEAR(mono[i], 0.25f, 1e-3) << i;
    }
    // Even a buffer already in the target format goes through conversion, and gives its samples.
    const std::vector<float> target{0.5f, -0.25f, 0.125f};
    const auto same = converter.resampleSampleBuffer(
        AudioSampleBuffer::copying(target.data(), target.size() * sizeof(float), 3,
                                   {{16000, 1, AudioFormat::CommonFormat::pcmFloat32, false}}));
    EXPECT_EQ(same, target);
    // No frames, no samples.
    EXPECT_TRUE(converter.resampleSampleBuffer(AudioSampleBuffer({}, 0, stereo16)).empty());
}

TEST(AudioConverterTest, SampleBuffersThatCannotBeReadReportWhy) {
    using platform::AudioSampleBuffer;
    const AudioConverter converter;
    const std::vector<std::byte> bytes(4 * 100);
    expectConverterError(AudioConverterError::Case::sampleBufferFormatMissing,
                         "Sample buffer is missing a valid audio format description.", [&] {
                             // Without a stream description the bytes cannot be interpreted, so
                             // this fails before any copying.
                             converter.resampleSampleBuffer(AudioSampleBuffer(bytes, 100, std::nullopt));
                         });
    expectConverterError(AudioConverterError::Case::failedToCreateSourceFormat,
                         "Failed to create a source audio format description for CMSampleBuffer.", [&] {
                             AudioConverter::extractAVAudioPCMBuffer(AudioSampleBuffer(
                                 bytes, 100, {{0, 2, AudioFormat::CommonFormat::pcmInt16, true}}));
                         });
    // 100 stereo 16-bit frames need 400 bytes: one frame more is short.
    const std::string shortText = "Failed to copy samples from CMSampleBuffer (status: " +
                                  std::to_string(AudioSampleBuffer::dataTooShortStatus) + ")";
    expectConverterError(AudioConverterError::Case::sampleBufferCopyFailed, shortText, [&] {
        converter.resampleSampleBuffer(
            AudioSampleBuffer(bytes, 101, {{48000, 2, AudioFormat::CommonFormat::pcmInt16, true}}));
    });
    // The status handed in is both kept for callers and printed in the text.
    EXPECT_EQ(AudioConverterError::sampleBufferCopyFailed(-12).status(), -12);
    EXPECT_EQ(AudioConverterError::sampleBufferCopyFailed(-12).errorDescription(),
              "Failed to copy samples from CMSampleBuffer (status: -12)");
}

// Small damaged files whose headers claim a rate or channel count that would make the work huge are
// refused; the formats at the limits are read.
TEST(AudioConverterTest, FilesDeclaringRatesOrChannelsBeyondTheLimitsAreRefused) {
    tamsel::testing::TemporaryDirectory directory;
    const AudioConverter converter;
    struct Case {
        int rate;
        int channels;
        std::int64_t frames;
        // Whether the file must convert; otherwise it must be refused.
        bool read;
    };
    // The pairs around each limit fix the accepted range: 1000 to 768000 Hz, both included, and at
    // most 32 channels. The first row shows the cost being avoided: 2000 frames at 1 Hz claim 2000
    // seconds, which would be 32 million samples at 16 kHz. The second row has an accepted rate,
    // so only its channel count can refuse it.
    const Case cases[] = {
        {1, 1, 2000, false},    // 4 KB declaring 1 Hz
        {768000, 64, 2, false}, // 300 bytes declaring 64 channels
        {999, 1, 100, false},    {1000, 1, 100, true},  {768000, 1, 768, true},
        {768001, 1, 768, false}, {48000, 32, 96, true}, {48000, 33, 96, false},
    };
    for (const Case& c : cases) {
        // Rate and channel count together are unique in the table, so no case overwrites another's
        // file and the sizes can be checked by name at the end.
        const fs::path wav = writeWav(directory.path() / fmt::format("{}-{}.wav", c.rate, c.channels), c.rate,
                                      c.channels, c.frames, sineWave(100, c.rate));
        const std::string label = fmt::format("{} Hz, {} channels", c.rate, c.channels);
        if (c.read) {
            // The expected lengths run from 100 × 16000 / 1000 = 1600 samples down to 768 × 16000
            // / 768000 = 16.
            EXPECT_NEAR(static_cast<double>(converter.resampleAudioFile(wav).size()),
                        static_cast<double>(c.frames) * 16000 / c.rate, 1)
                << label;
        } else {
            // The helper's failures point at its own lines; the trace adds which case was running.
            SCOPED_TRACE(label);
            expectConverterError(AudioConverterError::Case::failedToCreateSourceFormat,
                                 "Failed to create a source audio format description for CMSampleBuffer.",
                                 [&] { converter.resampleAudioFile(wav); });
        }
    }
    // Confirms that the fixtures really are tiny: a 44-byte header plus 2000 × 2 bytes, and 44 + 2
    // frames × 64 channels × 2 bytes = 300.
    EXPECT_EQ(fs::file_size(directory.path() / "1-1.wav"), 4044u);
    EXPECT_EQ(fs::file_size(directory.path() / "768000-64.wav"), 300u);
}

TEST(AudioConverterTest, ErrorDescriptions) {
    // The underlying exception is optional. Without one the text falls back to "Unknown error";
    // with one its own message is appended.
    EXPECT_EQ(AudioConverterError::conversionFailed().errorDescription(),
              "Audio conversion failed: Unknown error");
    EXPECT_EQ(AudioConverterError::conversionFailed(std::make_exception_ptr(platform::Error("no way")))
                  .errorDescription(),
              "Audio conversion failed: no way");
    EXPECT_EQ(AudioConverterError::failedToCreateConverter().errorDescription(),
              "Failed to create audio converter");
}

} // namespace
