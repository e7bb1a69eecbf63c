/*
 * Covers filling, copying and prefetching arrays whose element types and row layouts may differ.
 * The helpers work on logical elements, so tests with tiled arrays mark the raw buffer with -1 and
 * check that the padding is unchanged afterwards.
 */
#include "Sonqua/Shared/ML/MultiArrayExtensions.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/ML/ANEMemoryUtils.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

TEST(MultiArrayExtensionsTest, ResetDataFillsEveryElementOfEachType) {
    for (auto type : MultiArrayDataType::allCases()) {
        for (double value : {0.0, 1.5, -3.0}) {
            auto array = MultiArray::make({3, 5}, type);
            // A nonzero element is needed, or the reset to 0 could pass without doing anything.
            array->setNumber(4, 9);
            sonqua::resetData(*array, value);
            // An int32 array cannot hold the fraction, so 1.5 is stored as 1.
            const double expected = type == MultiArrayDataType::int32 ? std::trunc(value) : value;
            for (std::size_t i = 0; i < array->count(); ++i)
                ASSERT_EQ(array->number(i), expected) << type.name() << " " << value;
        }
    }
}

TEST(MultiArrayExtensionsTest, ResetDataLeavesThePaddingOfAPaddedArray) {
    auto padded = sonqua::ANEMemoryUtils::createAlignedArray({2, 3}, MultiArrayDataType::float32, false,
                                                             sonqua::ANEMemoryUtils::RowLayout::tiled);
    float* raw = padded->data<float>();
    // Two rows of 3 are padded to 16 each, which makes 32 raw floats.
    std::fill(raw, raw + 32, -1.0f);
    // Zero and nonzero values are both tried, since clearing the whole block at once would be
    // right for neither padding check.
    for (double value : {0.0, 2.5}) {
        sonqua::resetData(*padded, value);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(padded->number(i), value);
        // Position 3 is the first padding element of row 0 and 31 the last one of row 1.
        EXPECT_EQ(raw[3], -1);
        EXPECT_EQ(raw[31], -1);
    }
}

TEST(MultiArrayExtensionsTest, CopyDataMatchesElementsByIndexAcrossLayoutsAndTypes) {
    std::vector<float> dense{1, 2, 3, 4, 5, 6};
    auto source = MultiArray::wrap(dense.data(), 24, {2, 3}, MultiArrayDataType::float32, {3, 1});

    auto same = MultiArray::make({2, 3}, MultiArrayDataType::float32);
    sonqua::copyData(*same, *source);
    EXPECT_EQ(std::vector<float>(same->data<float>(), same->data<float>() + 6), dense);

    auto padded = sonqua::ANEMemoryUtils::createAlignedArray({2, 3}, MultiArrayDataType::float32, false,
                                                             sonqua::ANEMemoryUtils::RowLayout::tiled);
    std::fill(padded->data<float>(), padded->data<float>() + 32, -1.0f);
    // Dense source positions 3 to 5 must land at 16 to 18, the start of the second padded row. A
    // plain block copy would put them into the padding of the first.
    sonqua::copyData(*padded, *source);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(padded->number(i), dense[i]);
    EXPECT_EQ(padded->data<float>()[3], -1);

    auto halves = MultiArray::make({2, 3}, MultiArrayDataType::float16);
    // Layout and type change in one call: element 5 is read at raw position 18 as a float and
    // stored at position 5 as a half.
    sonqua::copyData(*halves, *padded);
    EXPECT_EQ(halves->number(5), 6);

    auto larger = MultiArray::make({2, 4}, MultiArrayDataType::float32);
    larger->setNumber(0, 42);
    // The destination needs 8 elements and the source has 6. The size is checked before the first
    // write, so the 42 survives.
    EXPECT_THROW(sonqua::copyData(*larger, *source), platform::MultiArrayError);
    EXPECT_EQ(larger->number(0), 42); // nothing written from a short source
}

TEST(MultiArrayExtensionsTest, PrefetchReadsOnlyInsideTheArray) {
    // With a dimension of 0 there is no element to touch, and the call must return without
    // reading.
    EXPECT_NO_THROW(sonqua::prefetchToNeuralEngine(*MultiArray::make({0, 4}, MultiArrayDataType::float32)));
    EXPECT_NO_THROW(sonqua::prefetchToNeuralEngine(*MultiArray::make({3, 4}, MultiArrayDataType::float16)));
}

} // namespace
