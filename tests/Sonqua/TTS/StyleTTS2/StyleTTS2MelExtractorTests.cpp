/*
 * Checks the mel front end against values worked out separately: the frame count for given
 * lengths, the floor for empty input, the shape and range of the filterbank, and one whole frame
 * recomputed with a plain DFT. The last test reads the window and filterbank back from the
 * extractor, so it checks how they are applied, not what they contain. Both the filterbank and the
 * mel are flat arrays with the band as the outer index.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2MelExtractor.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Numerics/ReflectPadding.h"

namespace sonqua {
namespace {

TEST(StyleTTS2MelExtractorTest, FramesCountOneMoreThanWholeHops) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::standard();
    // The count is samples / 300 in whole numbers, plus one: 599 / 300 = 1 gives 2 frames, 600
    // gives 3, and a single sample still gives 1.
    for (const auto& [samples, frames] : std::vector<std::pair<std::size_t, std::int64_t>>{
             {24000, 81}, {299, 1}, {300, 2}, {599, 2}, {600, 3}, {1, 1}}) {
        const StyleTTS2MelExtractor::Mel mel = extractor.compute(std::vector<float>(samples, 0.1f));
        EXPECT_EQ(mel.frames, frames) << samples;
        EXPECT_EQ(mel.mel.size(), static_cast<std::size_t>(80 * frames)) << samples;
    }
}

TEST(StyleTTS2MelExtractorTest, SilenceGivesTheFlooredValueInEveryBand) {
    const StyleTTS2MelExtractor::Mel mel = StyleTTS2MelExtractor::standard().compute({});
    ASSERT_EQ(mel.frames, 1);
    for (float value : mel.mel) {
        // Empty input leaves only the 1e-5 floor: ln(1e-5) = -11.5129, and (-11.5129 + 4) / 4 =
        // -1.8782.
        EXPECT_NEAR(value, (std::log(1e-5) + 4) / 4, 1e-5);
        EXPECT_NEAR(value, -1.8782, 1e-4);
    }
}

TEST(StyleTTS2MelExtractorTest, FilterbankTrianglesSpanHalfTheFilterRate) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::standard();
    const std::vector<float>& weights = extractor.melFilterbankFlat();
    ASSERT_EQ(weights.size(), 80U * 1025U);
    for (std::size_t m = 0; m < 80; ++m) {
        EXPECT_EQ(weights[m * 1025], 0.0f);
    }
    for (float weight : weights) {
        EXPECT_GE(weight, 0.0f);
        EXPECT_LE(weight, 1.0f);
    }
    // 8000 Hz on the 16 kHz axis is bin 1024, the last band's upper edge.
    EXPECT_NEAR(weights[79 * 1025 + 1024], 0.0f, 1e-5);
    EXPECT_GT(weights[79 * 1025 + 1000], 0.0f);
}

// Every band of one frame against the filterbank applied to a direct DFT of the same windowed frame.
TEST(StyleTTS2MelExtractorTest, BandsMatchADirectTransform) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::standard();
    std::vector<float> audio(900);
    for (std::size_t n = 0; n < audio.size(); ++n) {
        audio[n] = static_cast<float>(0.3 * std::sin(0.05 * n) + 0.1 * std::cos(0.31 * n));
    }
    const StyleTTS2MelExtractor::Mel mel = extractor.compute(audio);
    ASSERT_EQ(mel.frames, 4);
    // The pad of 1024 is half the window and longer than the 900 samples, so one mirror image
    // cannot fill it. Frame 2 covers padded samples 600 to 2647.
    const std::vector<float> padded = reflectPad(audio, 1024);
    const std::int64_t frame = 2;
    std::vector<double> power(1025);
    for (std::size_t k = 0; k < power.size(); ++k) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < 2048; ++n) {
            const double x = padded[frame * 300 + n] * extractor.window()[n];
            if (x != 0) {
                // Reducing k * n modulo 2048 leaves the root of unity unchanged but keeps the
                // angle within one turn, so rounding error does not grow with k and n.
                sum +=
                    x * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>((k * n) % 2048) / 2048);
            }
        }
        power[k] = std::norm(sum);
    }
    for (std::size_t m = 0; m < 80; ++m) {
        double energy = 0;
        for (std::size_t k = 0; k < 1025; ++k) {
            energy += extractor.melFilterbankFlat()[m * 1025 + k] * power[k];
        }
        // Each band is a row of 4 frames, so band 1 of frame 2 lies at index 6.
        EXPECT_NEAR(mel.mel[m * 4 + frame], (std::log(1e-5 + energy) + 4) / 4, 1e-4) << m;
    }
}

} // namespace
} // namespace sonqua
