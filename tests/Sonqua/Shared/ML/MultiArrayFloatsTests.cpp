/*
 * Tests building arrays from flat lists of values and reading arrays back as floats. Building
 * requires exactly as many values as the shape holds; reading converts the element type and
 * follows the strides, so the result is in index order whatever the memory layout.
 */
#include "Sonqua/Shared/ML/MultiArrayFloats.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Accelerate/Float16.h"
#include "tests/Support/FakeModelBackend.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

TEST(MultiArrayFloatsTest, MakesDenseArraysOfTheShape) {
    const std::vector<float> values{1, 2, 3, 4, 5, 6};
    const auto array = MultiArrayFloats::makeFloat32({1, 2, 3}, values);
    // With dense strides {6, 3, 1} this index is 1 × 3 + 2 = 5, the last of the six values.
    const std::array<std::size_t, 3> last{0, 1, 2};
    EXPECT_EQ(array->number(last), 6);
    // An empty shape is a scalar: the product of no dimensions is 1, so it takes one value and
    // rejects an empty list.
    EXPECT_EQ(MultiArrayFloats::makeFloat32({}, std::vector<float>{9})->count(), 1U);
    EXPECT_THROW(MultiArrayFloats::makeFloat32({}, std::vector<float>{}), std::invalid_argument);
    // A 2 × 2 shape needs four values, and three are refused instead of being padded.
    EXPECT_THROW(MultiArrayFloats::makeInt32({2, 2}, std::vector<std::int32_t>{1, 2, 3}),
                 std::invalid_argument);
    const auto ids = MultiArrayFloats::makeInt32({3}, std::vector<std::int32_t>{7, -1, 4});
    EXPECT_EQ(ids->dataType(), MultiArrayDataType::int32);
    EXPECT_EQ(MultiArrayFloats::readFloats(*ids), (std::vector<float>{7, -1, 4}));
}

TEST(MultiArrayFloatsTest, ReadsEveryElementTypeAndHonoursStrides) {
    const auto half = MultiArray::make({2}, MultiArrayDataType::float16);
    // The raw 16-bit patterns are written directly, so the read alone has to do the widening.
    half->data<std::uint16_t>()[0] = platform::floatToHalf(1.5f);
    half->data<std::uint16_t>()[1] = platform::floatToHalf(-2.0f);
    EXPECT_EQ(MultiArrayFloats::readFloats(*half), (std::vector<float>{1.5f, -2.0f}));
    const auto doubles = tamsel::testing::FakeModelBackend::array(MultiArrayDataType::float64, {2}, {0.1, 3});
    // The double 0.1 is rounded to the nearest float, which is why it is compared with 0.1f.
    EXPECT_EQ(MultiArrayFloats::readFloats(*doubles), (std::vector<float>{0.1f, 3.0f}));

    // A 2 × 2 view whose rows lie 3 apart in a 2 × 3 buffer, and its transpose: read in index order.
    const auto buffer = MultiArrayFloats::makeFloat32({2, 3}, std::vector<float>{1, 2, 3, 4, 5, 6});
    // Offsets 0, 1, 3 and 4 are read; the third value of the first row is skipped.
    const auto rows = MultiArray::view(*buffer, 0, {2, 2}, {3, 1});
    EXPECT_EQ(MultiArrayFloats::readFloats(*rows), (std::vector<float>{1, 2, 4, 5}));
    // Starting at 1, a row step moves by 1 and a column step by 3, so the offsets are 1, 4, 2 and
    // 5.
    const auto columns = MultiArray::view(*buffer, 1, {2, 2}, {1, 3});
    EXPECT_EQ(MultiArrayFloats::readFloats(*columns), (std::vector<float>{2, 5, 3, 6}));
}

} // namespace
} // namespace sonqua
