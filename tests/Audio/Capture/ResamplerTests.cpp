/*
 * Feeds sines and constant signals through the converter to 16 kHz and checks length, content and
 * errors. Input goes in through process, which may hold some output back, and finish then flushes
 * the rest and pads towards an expected frame count. The tests therefore judge the two outputs
 * together, not process alone.
 */
#include "Audio/Capture/Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace tamsel {
namespace {

// The start argument continues the phase across blocks: the block starting at frame 480 begins
// with the value the sine has at frame 480, so separate blocks join without a jump.
std::vector<float> sine(std::size_t count, double frequency, double rate, std::size_t start = 0) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] =
            static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * double(start + i) / rate));
    return samples;
}

void expectResamplerError(int code, const std::string& description, auto&& body) {
    try {
        body();
        ADD_FAILURE() << "no error, expected code " << code;
    } catch (const ResamplerError& error) {
        EXPECT_EQ(error.domain(), "Audio.Resampler");
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.description(), description);
    }
}

TEST(ResamplerTest, SixteenKilohertzPassesThrough) {
    Resampler resampler(16000);
    const auto input = sine(1000, 440, 16000);
    // Exact equality, not a tolerance: at 16 kHz no sample may be altered, and finish adds no
    // padding even when asked for 2000 frames after 1000.
    EXPECT_EQ(resampler.process(input), input);
    EXPECT_TRUE(resampler.process({}).empty());
    EXPECT_TRUE(resampler.finish(2000).empty());
}

TEST(ResamplerTest, RefusesRatesItCannotUse) {
    // NaN compares false with everything, so a plain test for rates at or below zero would let it
    // through.
    for (const double rate : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        expectResamplerError(1, "Sample rate must be positive", [&] { Resampler resampler(rate); });
    expectResamplerError(2, "Unsupported sample rate 1000000.0", [] { Resampler resampler(1'000'000); });
    expectResamplerError(2, "Unsupported sample rate 0.5", [] { Resampler resampler(0.5); });
}

TEST(ResamplerTest, ConvertsARunToItsExactLengthWithPadding) {
    struct Case {
        double rate;
        std::size_t block;
        std::size_t frames;
    };
    // The last case gives a fractional length: 4799 / 3 is 1599.67, so the run has to be padded up
    // to 1600 frames.
    for (const Case c :
         {Case{48000, 480, 48000}, Case{44100, 441, 44100}, Case{8000, 80, 8000}, Case{48000, 4799, 4799}}) {
        Resampler resampler(c.rate);
        std::vector<float> output;
        for (std::size_t done = 0; done < c.frames; done += c.block) {
            const auto block = sine(std::min(c.block, c.frames - done), 440, c.rate, done);
            // This form has to append to output, since the blocks are checked as one signal at the
            // end.
            resampler.process(block, output);
        }
        const auto expected = static_cast<std::int64_t>(std::ceil(double(c.frames) * 16000 / c.rate));
        const auto tail = resampler.finish(expected);
        output.insert(output.end(), tail.begin(), tail.end());
        EXPECT_GE(static_cast<std::int64_t>(output.size()), expected) << c.rate;
        EXPECT_LE(static_cast<std::int64_t>(output.size()), expected + 1) << c.rate;
        // The signal survives: compare the middle with the ideal 16 kHz sine.
        const auto ideal = sine(output.size(), 440, 16000);
        // Only the middle half is compared, because near the ends the converter lacks neighbouring
        // input.
        for (std::size_t i = output.size() / 4; i < output.size() * 3 / 4; ++i)
            ASSERT_NEAR(output[i], ideal[i], 0.01) << c.rate << " at " << i;
    }
}

TEST(ResamplerTest, PaddingInventsAtMostOneOutputFramesWorthOfInput) {
    // At 48 kHz one output frame takes three input frames. With 4799 frames a single one is
    // missing for 1600 outputs, which padding may supply.
    Resampler oneShort(48000);
    const auto held = oneShort.process(std::vector<float>(4799, 0.25f));
    const auto tail = oneShort.finish(1600);
    EXPECT_EQ(held.size() + tail.size(), 1600u);

    // Here 1600 outputs would need 4800 inputs, four more than given and so more than one output
    // frame's worth. The call fails instead of inventing them.
    Resampler fourShort(48000);
    fourShort.process(std::vector<float>(4796, 0.25f));
    expectResamplerError(6, "Fractional endpoint exceeded its supported range",
                         [&] { fourShort.finish(1600); });
}

TEST(ResamplerTest, FinishWithoutPaddingOnlyFlushes) {
    Resampler fresh(44100);
    EXPECT_TRUE(fresh.finish(1600).empty()); // nothing processed: no padding either

    Resampler resampler(48000);
    // 480 / 3 is 160 frames, split between the two calls in whatever way the converter buffers
    // them.
    const auto held = resampler.process(std::vector<float>(480, 0.25f));
    const auto tail = resampler.finish(0);
    EXPECT_EQ(held.size() + tail.size(), 160u);
}

} // namespace
} // namespace tamsel
