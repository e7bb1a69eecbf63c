/*
 * Checks the log mel front end against closed-form values and against an independent reference.
 * Frame counts, the silence floor, the window and the lowest filter are compared with figures
 * worked out by hand. After that, directMel rebuilds whole frames with a slow double-precision
 * transform. It borrows the extractor's own window and filter bank, so the last test covers
 * framing, transform and log, while the shape test covers those two tables.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsMelExtractor.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Numerics/ReflectPadding.h"

namespace sonqua {
namespace {

TEST(LuxTtsMelExtractorTest, OneFramePerHopFromHalfAHopOn) {
    const LuxTtsMelExtractor extractor;
    // The count is (samples + 128) / 256 in whole numbers: 127 gives 255 / 256 = 0, 128 gives 1,
    // and 24000 gives 24128 / 256 = 94. The static frameCount must agree with what extract really
    // returns.
    for (const auto& [samples, frames] : std::vector<std::pair<std::size_t, std::size_t>>{
             {127, 0}, {128, 1}, {24000, 94}, {25600, 100}, {120000, 469}}) {
        const std::vector<float> audio(samples, 0.01f);
        EXPECT_EQ(extractor.extract(audio).size(), frames) << samples;
        EXPECT_EQ(LuxTtsMelExtractor::frameCount(static_cast<std::int64_t>(samples)),
                  static_cast<std::int64_t>(frames))
            << samples;
    }
    EXPECT_EQ(LuxTtsMelExtractor::frameCount(1000), 4);
}

TEST(LuxTtsMelExtractorTest, SilenceSitsOnTheLogFloor) {
    const std::vector<std::vector<float>> mel = LuxTtsMelExtractor().extract(std::vector<float>(1000, 0.0f));
    ASSERT_EQ(mel.size(), 4U);
    for (const std::vector<float>& frame : mel) {
        ASSERT_EQ(frame.size(), 100U);
        for (float value : frame) {
            // Zero energy is raised to 1e-7 before the logarithm, and ln(1e-7) = -16.118095.
            EXPECT_NEAR(value, -16.118095f, 1e-5f);
        }
    }
}

TEST(LuxTtsMelExtractorTest, WindowAndFilterBankHaveTheirShapes) {
    const std::vector<float> window = LuxTtsMelExtractor::periodicHannWindow(1024);
    EXPECT_EQ(window[0], 0.0f);
    EXPECT_NEAR(window[512], 1.0f, 1e-6f);
    const std::vector<float> bank = LuxTtsMelExtractor::htkMelFilterbank(1024, 100, 24000);
    ASSERT_EQ(bank.size(), 100U * 513U);
    const double melMax = 2595.0 * std::log10(1.0 + 12000.0 / 700.0);
    // Upper edge of the first triangle: 102 edges, equally spaced in mel, bound 100 bands, so band
    // 0 ends at edge 2 of 101, about 41.3 Hz. Bins lie 23.4 Hz apart, so bin 1 is the one with
    // weight and bin 2, at 46.9 Hz, is already outside.
    const double secondEdge = 700.0 * (std::pow(10.0, melMax * 2.0 / 101.0 / 2595.0) - 1.0);
    EXPECT_EQ(bank[0], 0.0f);
    for (std::size_t k = 1; k < 513; ++k) {
        const double frequency = 12000.0 * static_cast<double>(k) / 512.0;
        if (frequency >= secondEdge) {
            EXPECT_EQ(bank[k], 0.0f) << k;
        } else {
            EXPECT_GT(bank[k], 0.0f) << k;
        }
    }
}

// The log mel of each frame from a plain double-precision DFT of the same padded, windowed samples.
std::vector<std::vector<double>> directMel(const std::vector<float>& audio) {
    const std::vector<float> padded = reflectPad(audio, 512);
    const std::vector<float> window = LuxTtsMelExtractor::periodicHannWindow(1024);
    const std::vector<float> bank = LuxTtsMelExtractor::htkMelFilterbank(1024, 100, 24000);
    std::vector<std::vector<double>> frames;
    // The last frame starts at or before audio.size() - 128, so its 1024 samples stay inside the
    // padded signal of audio.size() + 1024.
    for (std::size_t t = 0; t < (audio.size() + 128) / 256; ++t) {
        std::vector<double> magnitude(513);
        for (std::size_t k = 0; k < 513; ++k) {
            double re = 0;
            double im = 0;
            for (std::size_t i = 0; i < 1024; ++i) {
                const double sample = static_cast<double>(padded[t * 256 + i]) * window[i];
                // Taking k * i modulo 1024 drops whole turns, which keeps the angle small and the
                // sine and cosine exact enough for a reference.
                const double angle = -2.0 * std::numbers::pi * static_cast<double>(k * i % 1024) / 1024.0;
                re += sample * std::cos(angle);
                im += sample * std::sin(angle);
            }
            magnitude[k] = std::sqrt(re * re + im * im);
        }
        std::vector<double> bands(100);
        for (std::size_t m = 0; m < 100; ++m) {
            double energy = 0;
            for (std::size_t k = 0; k < 513; ++k) {
                // Bands sum magnitudes, not powers; the bank is stored band after band, 513 bins
                // each.
                energy += bank[m * 513 + k] * magnitude[k];
            }
            bands[m] = std::log(std::max(energy, 1e-7));
        }
        frames.push_back(bands);
    }
    return frames;
}

TEST(LuxTtsMelExtractorTest, FramesAgreeWithADirectTransform) {
    // A chirp with some noise over the first and last frames' mirrored edges; 300 samples exercise the
    // clamped mirror of a signal shorter than the pad.
    for (std::size_t count : {std::size_t{300}, std::size_t{2000}}) {
        std::vector<float> audio(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double time = static_cast<double>(i) / 24000.0;
            audio[i] =
                static_cast<float>(0.3 * std::sin(2.0 * std::numbers::pi * (200.0 + 3000.0 * time) * time) +
                                   0.05 * std::sin(static_cast<double>(i * i % 977)));
        }
        const std::vector<std::vector<float>> mel = LuxTtsMelExtractor().extract(audio);
        const std::vector<std::vector<double>> expected = directMel(audio);
        // 300 samples give one frame and 2000 give eight; equal sizes must hold before the loops
        // index both.
        ASSERT_EQ(mel.size(), expected.size());
        for (std::size_t t = 0; t < mel.size(); ++t) {
            for (std::size_t m = 0; m < 100; ++m) {
                EXPECT_NEAR(mel[t][m], expected[t][m], 1e-4) << count << " " << t << " " << m;
            }
        }
    }
}

} // namespace
} // namespace sonqua
