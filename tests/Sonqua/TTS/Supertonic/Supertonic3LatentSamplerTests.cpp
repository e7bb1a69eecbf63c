/*
 * Tests the random latent that synthesis starts from, and the helpers that move numbers in and out
 * of model arrays. The sampler turns durations into a frame count, fills batch by channel by frame
 * with Gaussian noise made from pairs of uniform draws, and zeroes the frames past each text's
 * end. Passing scripted draws makes that noise predictable, so exact values can be compared. The
 * array tests cover shape checks and reading by strides.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3LatentSampler.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"
#include "Sonqua/TTS/Supertonic/Supertonic3MultiArray.h"

namespace sonqua {
namespace {

using Supertonic3LatentSampler::sampleNoisyLatent;

// Draws the given values in turn, then 0.5 for ever.
std::function<float()> draws(std::vector<float> values) {
    // The lambda is not mutable, so the position sits behind a shared pointer. Copies of the
    // function then advance one common position instead of each starting again.
    auto index = std::make_shared<std::size_t>(0);
    return [values = std::move(values), index] { return *index < values.size() ? values[(*index)++] : 0.5f; };
}

TEST(Supertonic3LatentSamplerTest, FramesCoverTheLongestDurationAndShorterTextsAreMasked) {
    const auto none = sampleNoisyLatent({}, 44100, 512, 6, 24);
    // The channel count is latent dimension times compression factor, 24 * 6 = 144, and it is
    // reported even for an empty batch.
    EXPECT_EQ(none.dims, (Supertonic3LatentSampler::Dims{0, 144, 0}));
    EXPECT_TRUE(none.noisyLatent.empty());
    EXPECT_TRUE(none.latentMask.empty());
    EXPECT_EQ(sampleNoisyLatent({0.0f}, 44100, 512, 6, 24).dims.length, 0);
    // One second at 3072 and at 3073 Hz: exactly one frame of 3072 samples, then one sample more.
    EXPECT_EQ(sampleNoisyLatent({1.0f}, 3072, 512, 6, 24).dims.length, 1);
    EXPECT_EQ(sampleNoisyLatent({1.0f}, 3073, 512, 6, 24).dims.length, 2);

    const auto two = sampleNoisyLatent({1.0f, 0.5f}, 44100, 512, 6, 24, draws({}));
    // The longest duration sets the length: 44100 / 3072 is about 14.4, rounded up to 15 frames.
    // The half second needs 22050 / 3072, about 7.2, so 8 of its 15 mask entries are one.
    ASSERT_EQ(two.dims, (Supertonic3LatentSampler::Dims{2, 144, 15}));
    ASSERT_EQ(two.latentMask.size(), 30u);
    const std::vector<float> secondRow(two.latentMask.begin() + 15, two.latentMask.end());
    EXPECT_EQ(secondRow, (std::vector<float>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    // With both draws at 0.5 the cosine is taken at about pi, so every unmasked element is about
    // -1.177.
    const float half = std::sqrt(-2.0f * std::log(0.5f)) * std::cos(6.283185f * 0.5f);
    for (std::int64_t c = 0; c < 144; ++c) {
        // Skips the 144 channels of the first text. Frame 7 is the last one the second text uses.
        const std::size_t row = static_cast<std::size_t>((144 + c) * 15);
        EXPECT_EQ(two.noisyLatent[row + 7], half) << c;
        for (std::size_t t = 8; t < 15; ++t) {
            EXPECT_EQ(two.noisyLatent[row + t], 0.0f) << c << " " << t;
        }
    }
}

TEST(Supertonic3LatentSamplerTest, EachElementTakesTwoDrawsWithTheFirstClampedAwayFromZero) {
    // At 6144 Hz one second is 2 frames, and 1 * 6 channels make 12 values. A first draw of 0
    // would give the logarithm of zero, so it is raised to 0.0001. The second draw may stay 0,
    // where the cosine is 1.
    const auto latent = sampleNoisyLatent({1.0f}, 6144, 512, 6, 1, draws({0.0f, 0.0f, 0.25f, 0.5f}));
    ASSERT_EQ(latent.noisyLatent.size(), 12u);
    EXPECT_EQ(latent.noisyLatent[0], std::sqrt(-2.0f * std::log(0.0001f)));
    EXPECT_EQ(latent.noisyLatent[1], std::sqrt(-2.0f * std::log(0.25f)) * std::cos(6.283185f * 0.5f));
    EXPECT_THROW(sampleNoisyLatent({-1.0f}, 44100, 512, 6, 24), std::invalid_argument);
    EXPECT_THROW(sampleNoisyLatent({INFINITY}, 44100, 512, 6, 24), std::invalid_argument);

    for (int i = 0; i < 1000; ++i) {
        const float u = Supertonic3LatentSampler::systemUniform();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
        // Scaling by 2^24 must leave a whole number: the draws are multiples of 2^-24, which a
        // float holds exactly, so none can round up to 1.
        ASSERT_EQ(std::ldexp(u, 24), std::floor(std::ldexp(u, 24)));
    }
    EXPECT_NE(sampleNoisyLatent({1.0f}, 44100, 512, 6, 24).noisyLatent,
              sampleNoisyLatent({1.0f}, 44100, 512, 6, 24).noisyLatent);
}

TEST(Supertonic3MultiArrayTest, BuildsCheckedArraysAndReadsAnyInLogicalOrder) {
    try {
        Supertonic3MultiArray::makeFloat32(std::vector<float>(127), {1, 128});
        ADD_FAILURE() << "127 values took shape [1, 128]";
    } catch (const Supertonic3Error& error) {
        EXPECT_EQ(error.description(),
                  "Supertonic3 makeFloat32 tensor shape mismatch: expected 128 (shape [1, 128]), got 127");
    }
    // The product of -1 and -2 matches the two values given, so comparing counts is not enough and
    // the sign of each dimension has to be checked too.
    EXPECT_THROW(Supertonic3MultiArray::makeInt32(std::vector<std::int32_t>(2), {-1, -2}), Supertonic3Error);
    // An empty shape has a product of 1 and so holds exactly one value.
    const auto scalar = Supertonic3MultiArray::makeInt32(std::vector<std::int32_t>{7}, {});
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(*scalar), std::vector<float>{7.0f});
    const auto floats = Supertonic3MultiArray::makeFloat32(std::vector<float>{1, 2, 3, 4, 5, 6}, {1, 2, 3});
    EXPECT_EQ(floats->shape(), (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(floats->dataType(), platform::MultiArrayDataType::float32);

    const auto half = platform::MultiArray::make({1}, platform::MultiArrayDataType::float16);
    half->setNumber(0, 0.5);
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(*half), std::vector<float>{0.5f});

    // Storage a, b, c, d read column-first: the logical order is a, c, b, d.
    auto* storage = static_cast<float*>(std::aligned_alloc(platform::MultiArray::alignment, 64));
    storage[0] = 1;
    storage[1] = 2;
    storage[2] = 3;
    storage[3] = 4;
    // With strides {1, 2}, element (0, 1) lies at offset 2 and element (1, 0) at offset 1. A plain
    // copy of the storage would return 1, 2, 3, 4.
    const auto transposed =
        platform::MultiArray::wrap(storage, 64, {2, 2}, platform::MultiArrayDataType::float32, {1, 2},
                                   [](void* bytes) { std::free(bytes); });
    EXPECT_EQ(Supertonic3MultiArray::extractFloats(*transposed), (std::vector<float>{1, 3, 2, 4}));
}

} // namespace
} // namespace sonqua
