/*
 * Feeds sine waves through SampleRateConverter and compares the result with the same sine computed
 * at the target rate. Each converter serves one stream: process appends to the output call after
 * call, flush ends the stream, and only then is the length checked. Further tests require the
 * samples not to depend on the call size, and the constructor to refuse unusable rates.
 */
#include "Platform/Media/SampleRateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace {

using platform::SampleRateConverter;
using platform::SampleRateConverterError;

// The phase is zero at index 0 for every rate, so two results with one frequency describe the same
// wave. That allows an index-by-index comparison, which a delay in the converter would break.
std::vector<float> sine(std::size_t count, double frequency, double rate) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
    return samples;
}

TEST(SampleRateConverterTest, AStreamConvertedInBlocksKeepsItsLengthAndSignal) {
    struct Case {
        double from;
        double to;
        SampleRateConverter::Quality quality;
    };
    for (const Case c : {Case{48000, 16000, SampleRateConverter::Quality::high},
                         Case{44100, 16000, SampleRateConverter::Quality::veryHigh},
                         Case{8000, 16000, SampleRateConverter::Quality::veryHigh},
                         Case{16000, 22050, SampleRateConverter::Quality::high}}) {
        const auto input = sine(static_cast<std::size_t>(c.from), 440, c.from); // one second
        SampleRateConverter converter(c.from, c.to, c.quality);
        std::vector<float> output;
        // The last block may be short: 44100 samples make 44 blocks of 1000 and one of 100.
        for (std::size_t done = 0; done < input.size(); done += 1000)
            converter.process(
                std::span(input).subspan(done, std::min<std::size_t>(1000, input.size() - done)), output);
        converter.flush(output);
        EXPECT_NEAR(static_cast<double>(output.size()), c.to, 1) << c.from << " to " << c.to;
        const auto ideal = sine(output.size(), 440, c.to);
        // Only the middle half is compared, indexes 4000 to 11999 of 16000, because the abrupt
        // start and end of the signal disturb the samples near them.
        for (std::size_t i = output.size() / 4; i < output.size() * 3 / 4; ++i)
            ASSERT_NEAR(output[i], ideal[i], 0.01) << c.from << " to " << c.to << " at " << i;
    }
}

// A long input handed over in one call is converted block by block inside; the samples must be the
// ones a stream of small calls gives, to the sample, whatever the call sizes.
TEST(SampleRateConverterTest, OneLongCallGivesTheSamplesOfAStreamOfSmallOnes) {
    for (const double from : {48000.0, 44100.0, 8000.0}) {
        const auto input = sine(static_cast<std::size_t>(from) * 20, 440, from); // 20 s
        // A new converter for each run keeps state from leaking between call sizes. The call size
        // must be above zero or the loop would not advance.
        const auto converted = [&](std::size_t callSize) {
            SampleRateConverter converter(from, 16000, SampleRateConverter::Quality::veryHigh);
            std::vector<float> output;
            for (std::size_t done = 0; done < input.size(); done += callSize) {
                converter.process(std::span(input).subspan(done, std::min(callSize, input.size() - done)),
                                  output);
            }
            converter.flush(output);
            return output;
        };
        const std::vector<float> whole = converted(input.size());
        EXPECT_NEAR(static_cast<double>(whole.size()), 16000.0 * 20, 1) << from;
        // 100003 does not divide the input evenly: 960000 samples make 9 full calls and one of
        // 59973.
        for (const std::size_t callSize : {std::size_t{160}, std::size_t{4800}, std::size_t{100'003}}) {
            const std::vector<float> streamed = converted(callSize);
            // Equal sizes must hold before the loop below indexes both vectors.
            ASSERT_EQ(streamed.size(), whole.size()) << from << " in calls of " << callSize;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                ASSERT_EQ(streamed[i], whole[i]) << from << " in calls of " << callSize << " at " << i;
            }
        }
    }
}

TEST(SampleRateConverterTest, RefusesRatesOutsideWhatAudioUses) {
    // NaN compares false with any limit, so a check that only looks for values too low or too high
    // would let it through.
    for (const double rate : {0.0, 0.5, -8000.0, 1'000'000.0, std::numeric_limits<double>::quiet_NaN()}) {
        try {
            SampleRateConverter converter(rate, 16000);
            ADD_FAILURE() << rate;
        } catch (const SampleRateConverterError& error) {
            EXPECT_EQ(error.errorCase(), SampleRateConverterError::Case::unsupportedRate) << rate;
        }
    }
    try {
        // The target rate is checked as well as the source rate, and the message names the
        // offending one.
        SampleRateConverter converter(48000, 1'000'000);
        ADD_FAILURE();
    } catch (const SampleRateConverterError& error) {
        EXPECT_EQ(error.description(), "Unsupported sample rate 1000000.0");
    }
}

} // namespace
