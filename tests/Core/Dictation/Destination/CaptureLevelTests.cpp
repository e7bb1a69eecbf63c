/*
 * Pins the decibel level of the loudest window in a sample buffer, including its floor of -160 for
 * empty or silent input.
 */
#include "Core/Dictation/Destination/CaptureLevel.h"

#include <vector>

#include <gtest/gtest.h>

namespace tamsel {
namespace {

TEST(CaptureLevelTests, MeasuresTheLoudestWindow) {
    // 20 * log10(0.5) is about -6.0206.
    EXPECT_NEAR(CaptureLevel::peakWindowDB(std::vector<float>(480, 0.5f)), -6.0206f, 1e-3f);
    EXPECT_EQ(CaptureLevel::peakWindowDB({}), -160.0f);
    EXPECT_EQ(CaptureLevel::peakWindowDB(std::vector<float>(2000, 0.0f)), -160.0f);
    // Unclamped, 1e-12 would come to -240 dB, so tiny values must stop at the floor as well.
    EXPECT_EQ(CaptureLevel::peakWindowDB(std::vector<float>(480, 1e-12f)), -160.0f);

    // Averaging the power of all five stretches would give about -13 dB instead.
    std::vector<float> samples(480 * 5, 0.001f);
    std::fill(samples.begin() + 480 * 3, samples.begin() + 480 * 4, 0.5f);
    EXPECT_NEAR(CaptureLevel::peakWindowDB(samples), -6.0206f, 1e-3f);
    // The short last window counts by its own length.
    std::vector<float> shortLast(480 + 10, 0.001f);
    // Dividing these ten samples' power by 480 would give about -23 dB.
    std::fill(shortLast.begin() + 480, shortLast.end(), 0.5f);
    EXPECT_NEAR(CaptureLevel::peakWindowDB(shortLast), -6.0206f, 1e-3f);
}

} // namespace
} // namespace tamsel
