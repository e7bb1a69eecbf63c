/*
 * Checks how a voice is cloned from samples or an audio file, optionally projected, and how voice
 * files are saved and loaded. `ScriptedEncoder` stands in for the Mimi encoder: it records the
 * audio it is fed and answers with values computed from frame and position, so each number in a
 * prompt can be traced to its source. `ramp` supplies samples that are never zero, which separates
 * real audio from padding. A prompt is a flat array of frames of 1024 floats, and the loading and
 * saving tests rest on that layout alone.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsVoiceCloner.h"
#include "tests/Sonqua/Audio/ConverterFixtures.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsProcessingFailure.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace Cloner = PocketTtsVoiceCloner;
using platform::MultiArray;
using platform::MultiArrayDataType;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::FakeModelBundle;
using testing::processingFailure;

constexpr std::size_t dimension = 1024;

// The value an encoder scripted here gives for value d of frame f, exact in float16 as well.
float encodedValue(std::size_t frame, std::size_t value) {
    // With at most 125 frames the largest value is 124 * 16 + 15 = 1999. Values repeat every 16
    // positions within a frame but differ between frames, so swapped axes are noticed.
    return static_cast<float>(frame * 16 + value % 16); // below 2048: every integer is a float16
}

// A Mimi encoder of `frames` output frames. By default it answers dense float32; with
// `stridedHalves` it answers float16 stored value-major, so frames are one element apart.
class ScriptedEncoder {
public:
    explicit ScriptedEncoder(std::size_t frames, bool stridedHalves = false) {
        const MultiArrayDataType outputType =
            stridedHalves ? MultiArrayDataType::float16 : MultiArrayDataType::float32;
        // The script captures its settings by value because it runs later, at each prediction,
        // when the constructor's arguments are gone.
        backend_.setScript([frames, stridedHalves](const FakeModelBackend::Request&) {
            std::shared_ptr<MultiArray> output;
            if (stridedHalves) {
                output = MultiArray::make({dimension, frames}, MultiArrayDataType::float16);
                auto* halves = output->data<std::uint16_t>();
                for (std::size_t frame = 0; frame < frames; ++frame) {
                    for (std::size_t value = 0; value < dimension; ++value) {
                        // Stored with all frames of value 0 first, then those of value 1. Of 125
                        // frames, value 5 of frame 1 lies at 5 * 125 + 1 = 626.
                        halves[value * frames + frame] = platform::floatToHalf(encodedValue(frame, value));
                    }
                }
                // The view gives this memory the usual shape of batch, frame and value: one step
                // in frame moves 1 element, one step in value moves `frames` elements. Code that
                // ignores the strides and reads straight through gets the values in the wrong
                // order.
                output =
                    MultiArray::view(*output, 0, {1, frames, dimension}, {frames * dimension, 1, frames});
            } else {
                std::vector<double> values(frames * dimension);
                for (std::size_t index = 0; index < values.size(); ++index) {
                    values[index] = encodedValue(index / dimension, index % dimension);
                }
                output = FakeModelBackend::array(MultiArrayDataType::float32, {1, frames, dimension}, values);
            }
            platform::DictionaryFeatureProvider outputs;
            outputs.set("conditioning", platform::FeatureValue(output));
            return outputs;
        });
        const auto bundle =
            FakeModelBundle()
                .backend(backend_.name())
                .input("audio", MultiArrayDataType::float32, {1, 1, Cloner::encoderInputSamples})
                .output("conditioning", outputType, {1, frames, dimension})
                .writeCompiled(folder_.path(), "mimi_encoder");
        model_ = platform::Model::load(bundle);
    }

    const platform::Model& model() const { return *model_; }
    // Returns the input of the latest call, so the encoder must have run at least once.
    std::vector<double> audioFed() const { return backend_.calls().back().inputs.at("audio").values; }

private:
    // Members are destroyed in reverse order: the model goes first, then the backend that answers
    // for it, and the folder holding its bundle last. Reordering them would remove the folder or
    // backend under a loaded model.
    tamsel::testing::TemporaryDirectory folder_;
    FakeModelBackend backend_;
    std::shared_ptr<platform::Model> model_;
};

// Runs from 0.001 to 1.0 and starts again after 1000 samples. No sample is zero.
std::vector<float> ramp(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t index = 0; index < count; ++index) {
        samples[index] = static_cast<float>(index % 1000 + 1) / 1000.0F;
    }
    return samples;
}

// The frame count is the used samples divided by 1920, rounded up, and limited by what the encoder
// returns. 24000 samples are 12.5 frames, so 13; the 300000 samples are cut to 240000, which gives
// 125.
TEST(PocketTtsVoiceClonerTest, FramesFollowTheUsedSamplesAndTheEncodersOwnCount) {
    struct Case {
        std::size_t samples;
        std::size_t encoderFrames;
        int expectedFrames;
    };
    const Case cases[] = {
        {24000, 125, 13}, // exactly the 1 s minimum: ceil(24000 / 1920)
        {240000, 125, 125},
        {300000, 125, 125}, // cut after 10 s
        {240000, 60, 60},   // an encoder of fewer frames limits the voice
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.samples);
        const ScriptedEncoder encoder(item.encoderFrames);
        const std::vector<float> samples = ramp(item.samples);
        const PocketTtsVoiceData voice = Cloner::cloneVoice(samples, encoder.model());
        EXPECT_EQ(voice.promptLength, item.expectedFrames);
        ASSERT_EQ(voice.audioPrompt.size(), static_cast<std::size_t>(item.expectedFrames) * dimension);
        EXPECT_FALSE(voice.cacheSnapshot.has_value());
        // Value 5 of frame 1 must be 1 * 16 + 5 = 21, which shows that frames follow each other at
        // a distance of 1024.
        EXPECT_EQ(voice.audioPrompt[dimension + 5], encodedValue(1, 5));

        const std::vector<double> fed = encoder.audioFed();
        ASSERT_EQ(fed.size(), Cloner::encoderInputSamples);
        const std::size_t used = std::min(item.samples, Cloner::encoderInputSamples);
        // Looks at both sides of the border: the last used sample arrives unchanged and the first
        // position after it is zero. When the recording fills the input there is no padding to
        // check.
        EXPECT_EQ(fed[used - 1], samples[used - 1]);
        if (used < fed.size()) {
            EXPECT_EQ(fed[used], 0.0);
            EXPECT_EQ(fed.back(), 0.0);
        }
    }
}

// 23999 samples are just under a second, and the message rounds them to "1.0s". The limit
// therefore works on samples and not on the printed figure.
TEST(PocketTtsVoiceClonerTest, RecordingsUnderOneSecondAreRefusedBeforeTheEncoderRuns) {
    const ScriptedEncoder encoder(125);
    EXPECT_EQ(processingFailure([&] { Cloner::cloneVoice(ramp(23999), encoder.model()); }),
              "Audio too short for voice cloning: 1.0s (minimum 1.0s required)");
    EXPECT_EQ(processingFailure([&] { Cloner::cloneVoice(std::vector<float>{}, encoder.model()); }),
              "Audio too short for voice cloning: 0.0s (minimum 1.0s required)");
}

// Must give the same prompt as a dense float32 answer would, though both the element type and the
// memory order differ.
TEST(PocketTtsVoiceClonerTest, StridedHalfPrecisionOutputIsReadValueByValue) {
    const ScriptedEncoder encoder(125, true);
    const PocketTtsVoiceData voice = Cloner::cloneVoice(ramp(240000), encoder.model());
    ASSERT_EQ(voice.promptLength, 125);
    std::vector<float> expected(125 * dimension);
    for (std::size_t index = 0; index < expected.size(); ++index) {
        expected[index] = encodedValue(index / dimension, index % dimension);
    }
    EXPECT_EQ(voice.audioPrompt, expected);
}

// Each frame goes from 1024 values to 32 and back to 1024. The expected values come from plain
// loops in double precision, starting from the unprojected clone of the same audio.
TEST(PocketTtsVoiceClonerTest, ProjectionMatchesTheTwoPlainMatrixProducts) {
    Cloner::SpeakerProjection projection;
    projection.encoderRecoverPinv.resize(dimension * 32);
    projection.targetProj.resize(dimension * 32);
    // Sine and cosine make the entries vary from place to place, so swapped rows and columns or
    // exchanged matrices would change the result.
    for (std::size_t index = 0; index < dimension * 32; ++index) {
        projection.encoderRecoverPinv[index] = static_cast<float>(std::sin(0.37 * double(index))) / 32.0F;
        projection.targetProj[index] = static_cast<float>(std::cos(0.11 * double(index))) / 8.0F;
    }
    const ScriptedEncoder encoder(125);
    const PocketTtsVoiceData plain = Cloner::cloneVoice(ramp(48000), encoder.model());
    const PocketTtsVoiceData projected = Cloner::cloneVoice(ramp(48000), encoder.model(), projection);
    // 48000 samples / 1920 = 25.
    const std::size_t frames = 25;
    ASSERT_EQ(projected.promptLength, 25);
    ASSERT_EQ(projected.audioPrompt.size(), frames * dimension);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        double latent[32] = {};
        for (std::size_t column = 0; column < 32; ++column) {
            for (std::size_t value = 0; value < dimension; ++value) {
                // Both matrices are stored as 1024 rows of 32. This product sums over the rows,
                // the one below over the 32 columns.
                latent[column] += double(plain.audioPrompt[frame * dimension + value]) *
                                  projection.encoderRecoverPinv[value * 32 + column];
            }
        }
        for (std::size_t value = 0; value < dimension; ++value) {
            double expected = 0;
            for (std::size_t column = 0; column < 32; ++column) {
                expected += latent[column] * projection.targetProj[value * 32 + column];
            }
            // The tolerance allows for single-precision rounding. The assertion is fatal, so one
            // mismatch doesn't print thousands of lines.
            ASSERT_NEAR(projected.audioPrompt[frame * dimension + value], expected, 1e-4)
                << "frame " << frame << " value " << value;
        }
    }
    // A matrix that lacks a single value must be refused. Only the presence of an error is
    // checked, not its wording.
    Cloner::SpeakerProjection truncated = projection;
    truncated.targetProj.pop_back();
    EXPECT_NE(processingFailure([&] { Cloner::cloneVoice(ramp(48000), encoder.model(), truncated); }),
              "no error");
}

TEST(PocketTtsVoiceClonerTest, AudioFilesAreResampledToMonoAtTheEncodersRate) {
    const tamsel::testing::TemporaryDirectory folder;
    // Two seconds of stereo at 48 kHz: 96000 sample pairs become 48000 mono samples at 24 kHz,
    // which are 25 frames.
    const auto recording = tamsel::testing::writeWav(folder.path() / "speaker.wav", 48000, 2, 96000,
                                                     tamsel::testing::sineWave(440, 48000));
    const std::vector<float> samples = Cloner::loadAudio(recording);
    // The count may differ by up to two samples, as a resampler can gain or lose a little at the
    // ends.
    EXPECT_NEAR(static_cast<double>(samples.size()), 48000.0, 2.0);
    const ScriptedEncoder encoder(125);
    EXPECT_EQ(Cloner::cloneVoice(recording, encoder.model()).promptLength, 25);

    const auto silent = tamsel::testing::writeWav(folder.path() / "empty.wav", 24000, 1, 0,
                                                  tamsel::testing::sineWave(440, 24000));
    EXPECT_EQ(processingFailure([&] { Cloner::loadAudio(silent); }),
              "Failed to load audio file: Processing failed: Audio file contains no samples");
    // Cloning straight from a path reports the same loading error, and not the one for recordings
    // that are too short.
    EXPECT_EQ(processingFailure([&] { Cloner::cloneVoice(silent, encoder.model()); }),
              "Failed to load audio file: Processing failed: Audio file contains no samples");
}

// A frame is 1024 floats, or 4096 bytes. 6000 bytes are 1500 floats, which is no whole number of
// frames; 512000 bytes are exactly the 125 frames allowed, and one frame more is refused.
TEST(PocketTtsVoiceClonerTest, VoiceFilesLoadByTheirSizeAlone) {
    struct Case {
        std::size_t bytes;
        std::string failure; // empty: loads
        int frames;
    };
    const Case cases[] = {
        {0, "Invalid voice file size: 0 bytes (not divisible by embedding dim 1024)", 0},
        {4096, "", 1},
        {4097, "", 1}, // a trailing partial float is ignored
        {6000, "Invalid voice file size: 6000 bytes (not divisible by embedding dim 1024)", 0},
        {512000, "", 125},
        {516096, "Voice file too large: 126 frames (max 125)", 0},
    };
    const tamsel::testing::TemporaryDirectory folder;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.bytes);
        const auto file = folder.path() / ("voice" + std::to_string(item.bytes) + ".bin");
        std::string bytes(item.bytes, '\0');
        // Each float holds its own index, so the last value of a loaded voice equals its size
        // minus one. The loop bound leaves the odd byte of the 4097-byte file untouched.
        for (std::size_t index = 0; index + 4 <= item.bytes; index += 4) {
            const float value = static_cast<float>(index) / 4.0F;
            std::memcpy(bytes.data() + index, &value, 4);
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is loaded.
        std::ofstream(file, std::ios::binary) << bytes;
        if (!item.failure.empty()) {
            EXPECT_EQ(processingFailure([&] { Cloner::loadVoice(file); }), item.failure);
            continue;
        }
        const PocketTtsVoiceData voice = Cloner::loadVoice(file);
        EXPECT_EQ(voice.promptLength, item.frames);
        ASSERT_EQ(voice.audioPrompt.size(), static_cast<std::size_t>(item.frames) * dimension);
        EXPECT_EQ(voice.audioPrompt.back(), static_cast<float>(voice.audioPrompt.size() - 1));
        EXPECT_FALSE(voice.cacheSnapshot.has_value());
    }
}

TEST(PocketTtsVoiceClonerTest, SavedVoicesLoadBackBitForBit) {
    const tamsel::testing::TemporaryDirectory folder;
    // One frame and the maximum of 125. Both rounds write to the same path, so the second save
    // must replace the first file and not add to it.
    for (int frames : {1, 125}) {
        SCOPED_TRACE(frames);
        PocketTtsVoiceData voice;
        voice.promptLength = 7; // the file keeps no length: loading counts the frames
        voice.audioPrompt.resize(static_cast<std::size_t>(frames) * dimension);
        std::uint32_t bits = 0x3F800001U;
        for (float& value : voice.audioPrompt) {
            // Unsigned arithmetic wraps around, which is well defined, and yields widely spread
            // bit patterns. Some may be NaN.
            bits = bits * 1664525U + 1013904223U;
            value = std::bit_cast<float>(bits);
        }
        const auto file = folder.path() / "cloned.voice";
        Cloner::saveVoice(voice, file);
        EXPECT_EQ(std::filesystem::file_size(file), voice.audioPrompt.size() * 4);
        const PocketTtsVoiceData loaded = Cloner::loadVoice(file);
        EXPECT_EQ(loaded.promptLength, frames);
        ASSERT_EQ(loaded.audioPrompt.size(), voice.audioPrompt.size());
        // Compares bytes, since a NaN would fail an ordinary comparison even when it was restored
        // exactly.
        EXPECT_EQ(
            std::memcmp(loaded.audioPrompt.data(), voice.audioPrompt.data(), voice.audioPrompt.size() * 4),
            0);
    }
}

} // namespace
} // namespace sonqua
