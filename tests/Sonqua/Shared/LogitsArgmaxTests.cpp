#include "Sonqua/Shared/LogitsArgmax.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArray.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// [1, T, V] logits in `type`, every frame padded with two scores of 1e4 that a reader honouring the
// axis-1 stride never sees.
std::shared_ptr<MultiArray> paddedLogits(const std::vector<std::vector<float>>& frames,
                                         MultiArrayDataType type) {
    const std::size_t classes = frames.front().size();
    const std::size_t rowStride = classes + 2;
    auto storage = MultiArray::make({1, frames.size(), rowStride}, type);
    for (std::size_t i = 0; i < storage->count(); ++i) {
        storage->setNumber(i, 1e4);
    }
    for (std::size_t t = 0; t < frames.size(); ++t) {
        for (std::size_t c = 0; c < classes; ++c) {
            storage->setNumber(t * rowStride + c, frames[t][c]);
        }
    }
    return MultiArray::view(*storage, 0, {1, frames.size(), classes},
                            {frames.size() * rowStride, rowStride, 1});
}

TEST(LogitsArgmaxTests, PicksTheFirstMaximumOfEachFrameAndNeverANaN) {
    const std::vector<std::vector<float>> frames{
        {0.1f, 0.9f, 0.2f},
        {0.5f, 0.5f, 0.1f},                // equal maxima: the first wins
        {nan, 0.3f, 0.2f},                 // a NaN in front does not win
        {0.1f, nan, 0.2f},                 // nor one in between
        {nan, nan, nan},                   // nothing comparable: id 0
        {-INFINITY, -INFINITY, -60000.0f}, // finite in float16 too
    };
    const std::vector<int> expected{1, 0, 1, 2, 0, 2};
    for (const MultiArrayDataType type :
         {MultiArrayDataType::float32, MultiArrayDataType::float16, MultiArrayDataType::float64}) {
        const auto logits = paddedLogits(frames, type);
        EXPECT_EQ(LogitsArgmax::argmaxPerFrame(*logits, frames.size()), expected) << type.rawValue();
    }
}

TEST(LogitsArgmaxTests, WidensFloat16Exactly) {
    // Two neighbouring halves (the smallest subnormal and zero; two values one unit apart near 1) that a
    // lossy widening would make equal.
    const auto logits = MultiArray::make({1, 2, 2}, MultiArrayDataType::float16);
    std::uint16_t* data = logits->data<std::uint16_t>();
    data[0] = 0x0000;
    data[1] = 0x0001;
    data[2] = 0x3C01;
    data[3] = 0x3C00;
    EXPECT_EQ(LogitsArgmax::argmaxPerFrame(*logits, 2), (std::vector<int>{1, 0}));
}

TEST(LogitsArgmaxTests, ReadsNoFrameBeyondTheArray) {
    const auto logits = paddedLogits({{0, 1}, {1, 0}}, MultiArrayDataType::float16);
    EXPECT_EQ(LogitsArgmax::argmaxPerFrame(*logits, 1), (std::vector<int>{1}));
    EXPECT_EQ(LogitsArgmax::argmaxPerFrame(*logits, 5), (std::vector<int>{1, 0}));
    EXPECT_TRUE(LogitsArgmax::argmaxPerFrame(*logits, 0).empty());
    EXPECT_THROW(LogitsArgmax::argmaxPerFrame(*MultiArray::make({2, 3}, MultiArrayDataType::float32), 1),
                 std::invalid_argument);
    EXPECT_THROW(LogitsArgmax::argmaxPerFrame(*MultiArray::make({1, 3, 0}, MultiArrayDataType::float32), 1),
                 std::invalid_argument);
}

// One step's scores in whatever shape a decoder step gives them ([1, 1, 1, V] here), densely laid out or read
// through strides, under the same rules.
TEST(LogitsArgmaxTests, OneStepsScoresInAnyShape) {
    const std::vector<std::pair<std::vector<float>, int>> steps{
        {{0.1f, 0.9f, 0.2f, 0.9f}, 1}, {{nan, 0.3f, 0.2f, 0.1f}, 1}, {{nan, nan, nan, nan}, 0}};
    for (const auto& [scores, expected] : steps) {
        const auto dense = MultiArray::make({1, 1, 1, scores.size()}, MultiArrayDataType::float16);
        for (std::size_t i = 0; i < scores.size(); ++i) {
            dense->setNumber(i, scores[i]);
        }
        EXPECT_EQ(LogitsArgmax::argmaxOfAll(*dense), expected);
        const auto strided = paddedLogits({scores, scores}, MultiArrayDataType::float32);
        EXPECT_EQ(
            LogitsArgmax::argmaxOfAll(*MultiArray::view(*strided, 0, {1, 1, 1, scores.size()}, {0, 0, 0, 1})),
            expected);
    }
    EXPECT_THROW(LogitsArgmax::argmaxOfAll(*MultiArray::make({1, 0}, MultiArrayDataType::float32)),
                 std::invalid_argument);
}

} // namespace
} // namespace sonqua
