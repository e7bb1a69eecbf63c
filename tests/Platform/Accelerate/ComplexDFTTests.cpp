/*
 * Checks a complex Fourier transform against a slow double-precision reference. `directDFT` sums
 * the definition term by term, and the length test compares its bins with those of `ComplexDFT`
 * for the same irregular samples. The other tests pin down the scaling, the refused arguments and
 * the sharing of one set-up between threads. A set-up is built for one length, and a transform
 * needs a separate output of that length.
 */
#include "Platform/Accelerate/ComplexDFT.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::ComplexDFT;

// A fixed, irregular input: no symmetry for a wrong sign or index to hide behind.
std::vector<std::complex<float>> irregularInput(std::size_t length) {
    std::vector<std::complex<float>> input(length);
    for (std::size_t n = 0; n < length; ++n) {
        const auto x = static_cast<double>(n);
        input[n] = {static_cast<float>(std::sin(1.3 * x + 0.2) + 0.25 * std::cos(0.7 * x * x)),
                    static_cast<float>(0.5 * std::cos(2.1 * x) - 0.1 * x / static_cast<double>(length))};
    }
    return input;
}

std::vector<std::complex<double>> directDFT(const std::vector<std::complex<float>>& input) {
    const std::size_t length = input.size();
    std::vector<std::complex<double>> output(length);
    for (std::size_t k = 0; k < length; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t n = 0; n < length; ++n) {
            // Whole turns change nothing, so k * n is reduced modulo the length to keep the angle
            // small and precise. At length 8, k = 3 and n = 5 give 15, which becomes 7, so the
            // angle is -2π · 7/8.
            const double angle =
                -2 * std::numbers::pi * static_cast<double>((k * n) % length) / static_cast<double>(length);
            sum += std::complex<double>(input[n]) * std::polar(1.0, angle);
        }
        output[k] = sum;
    }
    return output;
}

TEST(ComplexDFTTest, MatchesTheDirectTransformAtAnyLength) {
    // Powers of two, primes, mixed radices and the mel front end's sizes.
    for (const std::size_t length : {1u, 2u, 3u, 5u, 7u, 8u, 12u, 97u, 400u, 512u}) {
        const ComplexDFT dft(length);
        EXPECT_EQ(dft.length(), length);
        const auto input = irregularInput(length);
        std::vector<std::complex<float>> output(length);
        dft.transform(input, output);
        const auto expected = directDFT(input);
        // Single-precision rounding grows with the length.
        const double tolerance = 1e-5 * static_cast<double>(length);
        for (std::size_t k = 0; k < length; ++k) {
            // ASSERT leaves the test at the first bad bin, so one wrong length does not print
            // hundreds of failures.
            ASSERT_NEAR(output[k].real(), expected[k].real(), tolerance)
                << "length " << length << " bin " << k;
            ASSERT_NEAR(output[k].imag(), expected[k].imag(), tolerance)
                << "length " << length << " bin " << k;
        }
    }
}

TEST(ComplexDFTTest, IsUnscaled) {
    const ComplexDFT dft(16);
    const std::vector<std::complex<float>> ones(16, {1, 0});
    std::vector<std::complex<float>> output(16);
    dft.transform(ones, output);
    // Bin 0 is the plain sum of the 16 ones. A factor of 1/N would give 1 here, and 1/√N would
    // give 4.
    EXPECT_FLOAT_EQ(output[0].real(), 16);
    for (std::size_t k = 1; k < 16; ++k) {
        EXPECT_NEAR(std::abs(output[k]), 0, 1e-5) << k;
    }
}

TEST(ComplexDFTTest, RefusesWhatItCannotTransform) {
    EXPECT_THROW(ComplexDFT(0), std::invalid_argument);
    const ComplexDFT dft(8);
    std::vector<std::complex<float>> buffer(16);
    std::vector<std::complex<float>> shortOutput(7);
    EXPECT_THROW(dft.transform(std::span(buffer).first(8), shortOutput), std::invalid_argument);
    // Overlapping runs, in place or shifted by one.
    EXPECT_THROW(dft.transform(std::span(buffer).first(8), std::span(buffer).first(8)),
                 std::invalid_argument);
    // Elements 1 to 7 belong to both runs.
    EXPECT_THROW(dft.transform(std::span(buffer).first(8), std::span(buffer).subspan(1, 8)),
                 std::invalid_argument);
    // The output starts right where the input ends. Adjacent runs share no element, so this call
    // must not throw.
    dft.transform(std::span(buffer).first(8), std::span(buffer).subspan(8, 8));
}

TEST(ComplexDFTTest, OneSetUpServesSeveralThreadsAtOnce) {
    const ComplexDFT dft(512);
    const auto input = irregularInput(512);
    std::vector<std::complex<float>> expected(512);
    dft.transform(input, expected);
    std::vector<std::vector<std::complex<float>>> results(4, std::vector<std::complex<float>>(512));
    {
        // The jthreads join when this block ends, so the results are complete before they are
        // compared.
        std::vector<std::jthread> threads;
        for (auto& result : results) {
            threads.emplace_back([&] {
                for (int round = 0; round < 200; ++round) {
                    dft.transform(input, result);
                }
            });
        }
    }
    for (const auto& result : results) {
        // Exact equality is meant: the same set-up and input must give the same bits, whichever
        // thread runs them.
        EXPECT_EQ(result, expected);
    }
}

} // namespace
