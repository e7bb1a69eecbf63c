/*
 * Checks the platform's multi-dimensional array through its public calls: element types,
 * allocation, wrapping of existing storage, views, number conversion, copying and row iteration.
 * Several tests wrap a plain buffer, act through the array and then read the buffer directly, so a
 * wrong offset shows up as a wrong or overwritten neighbour. Refusals go through
 * multiArrayErrorCodeOf where the precise code matters. Strides and offsets count elements, while
 * storage sizes count bytes.
 */
#include "Platform/ML/MultiArray.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/MultiArrayCopy.h"
#include "Platform/ML/MultiArrayLayout.h"

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::MultiArrayError;
using Shape = std::vector<std::size_t>;

// Runs the body and hands back the code of the MultiArrayError it throws; another exception type
// passes through to the test. A body that throws nothing records a failure first, so the
// invalidShape returned afterwards cannot let a test that expects invalidShape pass.
MultiArrayError::Code multiArrayErrorCodeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const MultiArrayError& error) {
        return error.code();
    }
    ADD_FAILURE() << "no MultiArrayError";
    return MultiArrayError::Code::invalidShape;
}

TEST(MultiArrayDataTypeTest, CodesSizesAndNamesAreStable) {
    struct Case {
        MultiArrayDataType type;
        std::int32_t code;
        std::size_t size;
        const char* name;
    };
    const Case cases[] = {
        {MultiArrayDataType::float16, 65552, 2, "float16"},
        {MultiArrayDataType::float32, 65568, 4, "float32"},
        {MultiArrayDataType::float64, 65600, 8, "float64"},
        {MultiArrayDataType::int32, 131104, 4, "int32"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.type.rawValue(), c.code);
        EXPECT_EQ(c.type.elementSize(), c.size);
        EXPECT_EQ(c.type.name(), c.name);
        EXPECT_EQ(MultiArrayDataType::fromName(c.name), c.type);
        EXPECT_EQ(MultiArrayDataType::fromRawValue(c.code), c.type);
    }
    EXPECT_FALSE(MultiArrayDataType::fromName("double"));
    EXPECT_FALSE(MultiArrayDataType::fromRawValue(32));
}

TEST(MultiArrayTest, MadeArraysAreDenseZeroedAndAligned) {
    auto array = MultiArray::make({2, 3, 4}, MultiArrayDataType::float32);
    // Row-major strides in elements: the last axis steps by 1, the middle by 4, the first by 3 * 4
    // = 12. The 24 elements take 4 bytes apiece, hence 96.
    EXPECT_EQ(array->strides(), (Shape{12, 4, 1}));
    EXPECT_EQ(array->count(), 24u);
    EXPECT_EQ(array->byteCount(), 96u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array->dataPointer()) % MultiArray::alignment, 0u);
    for (std::size_t i = 0; i < array->count(); ++i)
        EXPECT_EQ(array->number(i), 0.0);

    // With no axes the product of the sizes is the empty product, 1, so a scalar holds one element
    // at linear index 0.
    auto scalar = MultiArray::make({}, MultiArrayDataType::int32);
    EXPECT_EQ(scalar->count(), 1u);
    scalar->setNumber(0, 7);
    EXPECT_EQ(scalar->number(0), 7);
}

TEST(MultiArrayTest, LinearIndexWalksTheShapeThroughPaddedStrides) {
    // Rows of 3 elements padded to 4; the pad positions hold -1 and must never be read.
    std::vector<float> storage{0, 1, 2, -1, 3, 4, 5, -1};
    auto array = MultiArray::wrap(storage.data(), storage.size() * sizeof(float), {2, 3},
                                  MultiArrayDataType::float32, {4, 1});
    EXPECT_EQ(array->byteCount(), 32u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(array->number(i), static_cast<double>(i));
    const std::size_t index[] = {1, 2};
    EXPECT_EQ(array->number(index), 5.0);
    // Linear index 3 is row 1, column 0, so the write goes to 1 * 4 + 0 = 4; taking the index as a
    // raw offset would hit the pad at 3.
    array->setNumber(3, 30);
    EXPECT_EQ(storage[4], 30.0f);
    EXPECT_EQ(storage[3], -1.0f);
}

TEST(MultiArrayTest, NumberWritesRoundToTheElementType) {
    auto halves = MultiArray::make({3}, MultiArrayDataType::float16);
    halves->setNumber(0, 1.0 + 0x1p-11); // a tie: nearest even is 1
    halves->setNumber(1, 70000);         // beyond the largest half
    halves->setNumber(2, -0.5);
    // Halves just above 1 are 2^-10 apart, which puts the input midway between 0x3C00 (1) and
    // 0x3C01. 0x7C00 is infinity: an overflowing number is not clamped to the largest half, 65504.
    EXPECT_EQ(halves->data<std::uint16_t>()[0], 0x3C00);
    EXPECT_EQ(halves->data<std::uint16_t>()[1], 0x7C00);
    EXPECT_EQ(halves->number(2), -0.5);

    auto integers = MultiArray::make({5}, MultiArrayDataType::int32);
    // Integers truncate toward zero, clamp at the int32 limits and turn NaN into 0. A bare C++
    // cast of 1e12 or NaN to int32 is undefined behaviour, so the range has to be tested before
    // converting.
    const double inputs[] = {2.9, -2.9, 1e12, -1e12, std::numeric_limits<double>::quiet_NaN()};
    for (std::size_t i = 0; i < 5; ++i)
        integers->setNumber(i, inputs[i]);
    const std::int32_t* values = integers->data<std::int32_t>();
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], -2);
    EXPECT_EQ(values[2], std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(values[3], std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(values[4], 0);
}

TEST(MultiArrayTest, RefusesLayoutsAndAccessesOutsideItsStorage) {
    std::vector<float> storage(8);
    void* data = storage.data();
    const std::size_t bytes = storage.size() * sizeof(float);
    using Code = MultiArrayError::Code;
    EXPECT_EQ(multiArrayErrorCodeOf([&] {
                  MultiArray::wrap(data, bytes, {2, 5}, MultiArrayDataType::float32, {5, 1});
              }),
              Code::storageTooSmall);
    // Overlapping strides reach further than any size × stride: the last element of [3, 3]
    // over strides [1, 1] is the fifth.
    EXPECT_EQ(multiArrayErrorCodeOf([&] {
                  MultiArray::wrap(data, 16, {3, 3}, MultiArrayDataType::float32, {1, 1});
              }),
              Code::storageTooSmall);
    EXPECT_EQ(multiArrayErrorCodeOf([&] {
                  MultiArray::wrap(data, bytes, {2, 2}, MultiArrayDataType::float32, {2});
              }),
              Code::invalidStrides);
    EXPECT_EQ(multiArrayErrorCodeOf([&] {
                  MultiArray::wrap(static_cast<char*>(data) + 1, bytes - 1, {2}, MultiArrayDataType::float32,
                                   {1});
              }),
              Code::misalignedStorage);
    // The parentheses make 17 axes of size 1, a single element, so it is the rank that is refused.
    EXPECT_EQ(multiArrayErrorCodeOf([&] { MultiArray::make(Shape(17, 1), MultiArrayDataType::float32); }),
              Code::invalidShape);
    EXPECT_EQ(multiArrayErrorCodeOf([&] {
                  MultiArray::make({std::size_t{1} << 20, std::size_t{1} << 20}, MultiArrayDataType::int32);
              }),
              Code::invalidShape);
    EXPECT_EQ(multiArrayErrorCodeOf([&] {
                  // The second element would lie at the largest std::size_t, and adding 1 for its
                  // end wraps to 0, which a simple size comparison would accept.
                  MultiArray::wrap(data, bytes, {2}, MultiArrayDataType::float32,
                                   {std::numeric_limits<std::size_t>::max()});
              }),
              Code::invalidStrides);

    auto array = MultiArray::wrap(data, bytes, {2, 4}, MultiArrayDataType::float32, {4, 1});
    EXPECT_EQ(multiArrayErrorCodeOf([&] { array->number(8); }), Code::indexOutOfRange);
    // Offset 0 * 4 + 4 = 4 is inside the buffer but belongs to row 1, so a coordinate must be
    // checked against its own axis.
    const std::size_t outside[] = {0, 4};
    EXPECT_EQ(multiArrayErrorCodeOf([&] { array->number(outside); }), Code::indexOutOfRange);
    const std::size_t shortIndex[] = {1};
    EXPECT_EQ(multiArrayErrorCodeOf([&] { array->number(shortIndex); }), Code::rankMismatch);
    EXPECT_EQ(multiArrayErrorCodeOf([&] { array->data<double>(); }), Code::dataTypeMismatch);
}

TEST(MultiArrayTest, ViewsShareAndKeepTheStorage) {
    int released = 0;
    auto* storage = static_cast<float*>(std::aligned_alloc(64, 64));
    std::shared_ptr<MultiArray> view;
    {
        auto array = MultiArray::wrap(storage, 64, {16}, MultiArrayDataType::float32, {1}, [&](void* bytes) {
            ++released;
            std::free(bytes);
        });
        // Offset 12 plus 1 * 2 + 1 = 3 reaches element 15, the last of 16; starting at 13 would
        // reach 16 and is refused.
        view = MultiArray::view(*array, 12, {2, 2}, {2, 1});
        EXPECT_THROW(MultiArray::view(*array, 13, {2, 2}, {2, 1}), MultiArrayError);
    }
    EXPECT_EQ(released, 0);
    view->setNumber(3, 5);
    EXPECT_EQ(storage[15], 5.0f);
    view.reset();
    EXPECT_EQ(released, 1);
}

TEST(MultiArrayTest, RefusedStorageIsStillReleased) {
    int released = 0;
    std::vector<float> storage(2);
    // Three floats need 12 bytes and 8 are given. The callback must run even though wrap throws,
    // since the caller has already handed the storage over and would otherwise leak it.
    EXPECT_THROW(MultiArray::wrap(storage.data(), 8, {3}, MultiArrayDataType::float32, {1},
                                  [&](void*) { ++released; }),
                 MultiArrayError);
    EXPECT_EQ(released, 1);
}

TEST(MultiArrayTest, CopyElementsHonoursBothLayoutsAndLeavesPaddingAlone) {
    std::vector<float> padded{1, 2, 3, -1, 4, 5, 6, -1};
    auto source = MultiArray::wrap(padded.data(), 32, {2, 3}, MultiArrayDataType::float32, {4, 1});
    // Column-major destination: element (r, c) at c * 2 + r.
    std::vector<float> columns(6);
    auto destination = MultiArray::wrap(columns.data(), 24, {2, 3}, MultiArrayDataType::float32, {1, 2});
    platform::copyElements(*source, *destination);
    EXPECT_EQ(columns, (std::vector<float>{1, 4, 2, 5, 3, 6}));

    // Positions 3 and 7 are gaps in this layout; they must keep the fill of 9 while the elements
    // come back in row order.
    std::vector<float> back(8, 9);
    auto paddedAgain = MultiArray::wrap(back.data(), 32, {2, 3}, MultiArrayDataType::float32, {4, 1});
    platform::copyElements(*destination, *paddedAgain);
    EXPECT_EQ(back, (std::vector<float>{1, 2, 3, 9, 4, 5, 6, 9}));

    // Both arrays hold six elements, but equal counts are not enough: the sizes must agree axis by
    // axis, and the copy does not convert between element types.
    EXPECT_THROW(platform::copyElements(*source, *MultiArray::make({3, 2}, MultiArrayDataType::float32)),
                 MultiArrayError);
    EXPECT_THROW(platform::copyElements(*source, *MultiArray::make({2, 3}, MultiArrayDataType::float64)),
                 MultiArrayError);
}

TEST(MultiArrayLayoutTest, ForEachRowVisitsRowsInRowMajorOrder) {
    std::vector<std::pair<std::size_t, std::size_t>> rows;
    const Shape shape{2, 3, 5};
    // The callback gets the start of a row in both layouts, and stepping along the last axis of 5
    // is left to it. Row (1, 2) starts at 15 + 2 * 5 = 25 in the first and 96 + 2 * 32 = 160 in
    // the second.
    platform::MultiArrayLayout::forEachRow(shape, Shape{15, 5, 1}, Shape{96, 32, 1},
                                           [&](std::size_t a, std::size_t b) { rows.emplace_back(a, b); });
    const std::vector<std::pair<std::size_t, std::size_t>> expected{{0, 0},   {5, 32},   {10, 64},
                                                                    {15, 96}, {20, 128}, {25, 160}};
    EXPECT_EQ(rows, expected);

    rows.clear();
    // One axis of size 0 leaves no rows, although the first axis alone would give two.
    platform::MultiArrayLayout::forEachRow(Shape{2, 0, 3}, Shape{0, 3, 1}, Shape{0, 3, 1},
                                           [&](std::size_t a, std::size_t b) { rows.emplace_back(a, b); });
    EXPECT_TRUE(rows.empty());
}

} // namespace
