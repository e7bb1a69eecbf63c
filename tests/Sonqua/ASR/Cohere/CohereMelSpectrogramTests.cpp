/*
 * Checks the mel front end stage by stage: window, filter bank, spectrum of one frame, the whole
 * feature matrix and its fit to the encoder's size. Output is indexed by band, then by frame.
 * Expected values are rebuilt by hand from the object's own paddedWindow and melFilter, so an
 * error in those two shows up in the window test and not in the later ones. Noise comes from a
 * fixed seed.
 */
#include "Sonqua/ASR/Cohere/CohereMelSpectrogram.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Cohere/CohereAsrConfig.h"
#include "Sonqua/ASR/Cohere/CohereAsrError.h"

namespace sonqua {
namespace {

using Config = CohereMelSpectrogram::Config;

Config cohereMelConfig(float magPower = 2.0f, float cmvnEpsilon = 1e-5f) {
    using Spec = CohereAsrConfig::MelSpec;
    // The values are matched to Config by position, so they must follow the order of its fields.
    return {CohereAsrConfig::sampleRate, 400,      Spec::hopLength, Spec::nMels, Spec::fMin, Spec::fMax,
            Spec::preemphasis,           magPower, 5.96e-8f,        cmvnEpsilon};
}

std::vector<float> cohereNoise(std::size_t samples) {
    // The fixed seed gives the same audio on each run, and a shorter request is the beginning of a
    // longer one.
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> audio(samples);
    for (float& sample : audio) {
        sample = uniform(generator);
    }
    return audio;
}

TEST(CohereMelSpectrogramTests, CentresTheWindowInTheTransform) {
    const CohereMelSpectrogram mel(cohereMelConfig());
    ASSERT_EQ(mel.nFFT(), 512u);
    const std::vector<float>& window = mel.paddedWindow();
    ASSERT_EQ(window.size(), 512u);
    for (std::size_t i = 0; i < 512; ++i) {
        // The 400 points start at (512 - 400) / 2 = 56 and end at 455. The window is zero at both
        // of its own ends, so the zero stretches include 56 and 455.
        if (i <= 56 || i >= 455) {
            EXPECT_EQ(window[i], 0.0f) << i;
        } else {
            EXPECT_GT(window[i], 0.0f) << i;
        }
    }
    // The middle of 400 points lies between 199 and 200, so this value comes close to 1 without
    // having to reach it.
    EXPECT_NEAR(window[56 + 200], 1.0f, 1e-4f);
    ASSERT_EQ(mel.melFilter().size(), 128u);
    // A real transform of 512 points has 512 / 2 + 1 = 257 distinct bins.
    EXPECT_EQ(mel.melFilter()[0].size(), 257u);
}

TEST(CohereMelSpectrogramTests, CountsFramesAndNormalisesOnlyTheValidOnes) {
    struct Case {
        std::size_t samples;
        std::size_t frames;
        std::size_t validFrames;
    };
    // An epsilon of 0 leaves the normalised values unshifted, which the two-frame check below
    // relies on.
    const CohereMelSpectrogram mel(cohereMelConfig(2.0f, 0.0f));
    // Valid frames are samples / 160 rounded down, and the matrix has one frame more: 320 gives 3
    // frames with 2 valid. Both 159 and 0 samples still give one frame, none of it valid.
    for (const Case& item : std::vector<Case>{{560000, 3501, 3500}, {159, 1, 0}, {320, 3, 2}, {0, 1, 0}}) {
        const auto output = mel.compute(cohereNoise(item.samples));
        ASSERT_EQ(output.mel.size(), 128u);
        EXPECT_EQ(output.mel[0].size(), item.frames) << item.samples;
        EXPECT_EQ(output.validFrames, item.validFrames) << item.samples;
        EXPECT_EQ(mel.validFrameCount(static_cast<std::ptrdiff_t>(item.samples)), item.validFrames);
        for (const auto& band : output.mel) {
            // Frames past the valid ones are set to zero and not left with their log energies.
            for (std::size_t t = item.validFrames; t < item.frames; ++t) {
                ASSERT_EQ(band[t], 0.0f) << item.samples << " frame " << t;
            }
        }
    }
    // Two valid frames, variance divided by one: each lies 1/sqrt(2) from their mean.
    for (const auto& band : mel.compute(cohereNoise(320)).mel) {
        // Values m + d and m - d have variance 2d² / (2 - 1), so d over its square root is
        // 1/sqrt(2), whatever the noise was.
        EXPECT_NEAR(std::abs(band[0]), 1.0f / std::numbers::sqrt2_v<float>, 1e-4f);
        EXPECT_NEAR(band[0], -band[1], 1e-5f);
    }
    // A negative count gives 0 instead of wrapping to a huge unsigned number.
    EXPECT_EQ(mel.validFrameCount(-5), 0u);
}

TEST(CohereMelSpectrogramTests, OneValidFrameKeepsItsLogEnergies) {
    const Config config = cohereMelConfig();
    const CohereMelSpectrogram mel(config);
    // 200 / 160 makes one valid frame. A variance divided by n - 1 does not exist for it, so the
    // log energies come through as they are.
    std::vector<float> audio = cohereNoise(200);
    const auto output = mel.compute(audio);
    ASSERT_EQ(output.validFrames, 1u);
    // Frame 0 spans the 256 centring zeros and the first 256 pre-emphasised samples.
    std::vector<float> frame(512, 0.0f);
    // The first sample has no predecessor and passes pre-emphasis unchanged.
    frame[256] = audio[0];
    for (std::size_t i = 1; i < 200; ++i) {
        frame[256 + i] = audio[i] - config.preemph * audio[i - 1];
    }
    const std::vector<float> spectrum = mel.spectrum(frame);
    for (std::size_t b = 0; b < 128; b += 9) {
        double energy = 0.0;
        for (std::size_t k = 0; k < spectrum.size(); ++k) {
            energy += static_cast<double>(mel.melFilter()[b][k]) * spectrum[k];
        }
        // The guard is added inside the logarithm, so a band without energy gives a finite value
        // and not minus infinity.
        EXPECT_NEAR(output.mel[b][0], std::log(energy + config.logZeroGuard), 1e-4) << b;
        EXPECT_EQ(output.mel[b][1], 0.0f);
    }
}

TEST(CohereMelSpectrogramTests, AConstantBandNormalisesToZero) {
    const CohereMelSpectrogram mel(cohereMelConfig());
    // Silent frames share one log energy, so each value less its mean is 0. The default epsilon is
    // not zero, which matters here because the spread is.
    for (const auto& band : mel.compute(std::vector<float>(1600, 0.0f)).mel) {
        for (const float value : band) {
            ASSERT_EQ(value, 0.0f);
        }
    }
}

TEST(CohereMelSpectrogramTests, ToneSpectraMatchADirectDoubleTransform) {
    for (const float power : {1.0f, 2.0f}) {
        const CohereMelSpectrogram mel(cohereMelConfig(power));
        std::vector<float> frame(512);
        for (std::size_t n = 0; n < frame.size(); ++n) {
            // 1000 Hz falls exactly on bin 1000 x 512 / 16000 = 32, while 3300 Hz falls at 105.6,
            // between two bins, and spreads over its neighbours.
            frame[n] =
                0.5f *
                    std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * static_cast<float>(n) / 16000.0f) +
                0.1f *
                    std::cos(2.0f * std::numbers::pi_v<float> * 3300.0f * static_cast<float>(n) / 16000.0f);
        }
        const std::vector<float> spectrum = mel.spectrum(frame);
        ASSERT_EQ(spectrum.size(), 257u);
        std::vector<double> expected(257);
        double peak = 0.0;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            std::complex<double> sum = 0.0;
            for (std::size_t n = 0; n < 512; ++n) {
                const double angle = -2.0 * std::numbers::pi * static_cast<double>(k * n) / 512.0;
                // The frame is passed to spectrum unwindowed, as it applies the window itself; the
                // direct sum has to do the same.
                sum += static_cast<double>(frame[n]) * mel.paddedWindow()[n] * std::polar(1.0, angle);
            }
            // Power 1 compares magnitudes and power 2 compares squared magnitudes.
            expected[k] = std::pow(std::abs(sum), static_cast<double>(power));
            peak = std::max(peak, expected[k]);
        }
        for (std::size_t k = 0; k < expected.size(); ++k) {
            // Dividing by the peak makes the tolerance a share of the largest bin, so one limit
            // fits both powers.
            EXPECT_NEAR(spectrum[k] / peak, expected[k] / peak, 1e-4) << "power " << power << " bin " << k;
        }
    }
}

TEST(CohereMelSpectrogramTests, PadsOrCutsToTheEncodersFrames) {
    std::vector<std::vector<float>> mel(128, std::vector<float>(2001, 1.0f));
    const auto padded = CohereMelSpectrogram::padOrTruncate(mel, 2000, 3500);
    EXPECT_EQ(padded.featureLength, 2000u);
    ASSERT_EQ(padded.mel[127].size(), 3500u);
    // Frame 2000 lies beyond the stated length of 2000 and is copied all the same: the length is
    // reported, but does not cut the data. Zeros fill only the remaining 3500 - 2001 = 1499
    // frames.
    EXPECT_EQ(padded.mel[127][2000], 1.0f);
    EXPECT_EQ(std::count(padded.mel[127].begin(), padded.mel[127].end(), 0.0f), 1499);

    // Here the matrix is one frame too long, and the last frame is dropped.
    const auto cut = CohereMelSpectrogram::padOrTruncate(
        std::vector<std::vector<float>>(128, std::vector<float>(3501, 1.0f)), 3500, 3500);
    EXPECT_EQ(cut.featureLength, 3500u);
    EXPECT_EQ(cut.mel[0].size(), 3500u);
    // Without bands the length is 0, even though 10 was passed in.
    EXPECT_EQ(CohereMelSpectrogram::padOrTruncate({}, 10, 3500).featureLength, 0u);
}

TEST(CohereMelSpectrogramTests, RefusesAHopThatIsNotPositiveOrNegativeSizes) {
    // Each row spoils one value. The hop must be above zero because frame counts divide by it;
    // window and band sizes must not be negative.
    for (const auto& [hop, window, bands] : std::vector<std::tuple<int, int, int>>{
             {0, 400, 128}, {-160, 400, 128}, {160, -1, 128}, {160, 400, -2}}) {
        Config config = cohereMelConfig();
        config.hopLength = hop;
        config.winLength = window;
        config.nMels = bands;
        try {
            // The constructor itself has to throw. Getting past it is the failure, and an
            // exception of another type escapes and fails the test as well.
            CohereMelSpectrogram mel(config);
            ADD_FAILURE() << "built with hop " << hop << ", window " << window << ", bands " << bands;
        } catch (const CohereAsrError& error) {
            EXPECT_EQ(error.errorCase(), CohereAsrError::Case::invalidInput);
        }
    }
}

} // namespace
} // namespace sonqua
