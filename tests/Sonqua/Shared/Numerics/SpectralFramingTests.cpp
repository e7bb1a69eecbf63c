/*
 * Checks the three steps that lead from samples to a power spectrum: padding by reflection, a
 * centred window and the transform of a windowed frame. Padding and window are compared with
 * worked values, the spectrum with a plain DFT sum over the same windowed frame.
 */
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Numerics/CentredHannWindow.h"
#include "Sonqua/Shared/Numerics/FramePowerSpectrum.h"
#include "Sonqua/Shared/Numerics/ReflectPadding.h"

namespace sonqua {
namespace {

TEST(ReflectPaddingTest, MirrorsWithoutTheEdgeAndRepeatsTheFarEndWhenShort) {
    struct Case {
        std::vector<float> samples;
        std::size_t pad;
        std::vector<float> padded;
    };
    // Mirror positions outside the samples are clamped to the nearest valid one. For {1, 2} with
    // pad 3 the left side wants indices 3, 2, 1 and gets 1, 1, 1; the right side wants 0, -1, -2
    // and gets 0, 0, 0. Empty input gives 2 * pad zeros.
    const std::vector<Case> cases{
        {{1, 2, 3, 4, 5}, 2, {3, 2, 1, 2, 3, 4, 5, 4, 3}},
        {{1, 2}, 3, {2, 2, 2, 1, 2, 1, 1, 1}},
        {{7}, 2, {7, 7, 7, 7, 7}},
        {{}, 2, {0, 0, 0, 0}},
        {{1, 2, 3}, 0, {1, 2, 3}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(reflectPad(item.samples, item.pad), item.padded);
    }
}

TEST(CentredHannWindowTest, ThePeriodicWindowSitsInTheMiddleOfItsFrame) {
    const std::vector<float> window = centredPeriodicHannWindow(1200, 2048);
    ASSERT_EQ(window.size(), 2048U);
    // The window starts at (2048 - 1200) / 2 = 424 with a Hann value of 0, peaks 600 later at 1024
    // and ends at 1623. Being periodic it divides by 1200, so its last value is above 0.
    EXPECT_EQ(window[423], 0.0f);
    EXPECT_EQ(window[424], 0.0f);
    EXPECT_FLOAT_EQ(window[1024], 1.0f);
    EXPECT_GT(window[1623], 0.0f);
    EXPECT_EQ(window[1624], 0.0f);
    EXPECT_FLOAT_EQ(window[425], window[1623]);
    EXPECT_THROW(centredPeriodicHannWindow(5, 4), std::invalid_argument);
}

TEST(FramePowerSpectrumTest, MatchesADirectTransform) {
    const std::size_t length = 16;
    std::vector<float> frame(length);
    for (std::size_t n = 0; n < length; ++n) {
        frame[n] = static_cast<float>(std::sin(0.7 * n) + 0.25 * n);
    }
    const std::vector<float> window = centredPeriodicHannWindow(12, length);
    const FramePowerSpectrum spectrum(length);
    FramePowerSpectrum::Workspace workspace = spectrum.makeWorkspace();
    std::vector<float> power(spectrum.binCount());
    spectrum.compute(frame, window, power, workspace);
    for (std::size_t k = 0; k < power.size(); ++k) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < length; ++n) {
            sum += static_cast<double>(frame[n] * window[n]) *
                   std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(k * n) / length);
        }
        // The tolerance is relative for large bins and absolute for those near zero.
        EXPECT_NEAR(power[k], std::norm(sum), 1e-3 * (1 + std::norm(sum))) << k;
    }
    std::vector<float> shortPower(3);
    EXPECT_THROW(spectrum.compute(frame, window, shortPower, workspace), std::invalid_argument);
}

} // namespace
} // namespace sonqua
